#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/CorrelationId.h"
#include "core/LogFields.h"
#include "core/LogLevel.h"
#include "core/LogSink.h"

namespace velk {

// The process-wide JSON-lines logger. Its initial state is constant, so it is usable from
// any thread and any static initialiser; lines logged before a sink exists are dropped.
class Logger {
public:
    static Logger& Instance();

    void Info(std::string_view component, std::string_view message, LogFields fields = {});
    void Warn(std::string_view component, std::string_view message, LogFields fields = {});
    void Error(std::string_view component, std::string_view message, LogFields fields = {});
    void Log(LogLevel level, std::string_view component, std::string_view message,
             LogFields fields);

    void SetMinLevel(LogLevel level);
    void AddSink(std::shared_ptr<ILogSink> sink);
    void AddFileSink(const std::string& path);
    void Flush();

    // One line of the log format, with the calling thread's correlation id.
    static std::string FormatLine(LogLevel level, std::string_view component,
                                  std::string_view message, const LogFields& fields,
                                  std::string_view timestamp);

    constexpr Logger() = default;

private:
    void TearDown();

    std::mutex mutex_;
    LogLevel minLevel_ = LogLevel::Info;
    std::vector<std::shared_ptr<ILogSink>> sinks_;
};

}  // namespace velk
