/*
 * Formats each log call as one JSON line and hands it to every registered sink. One mutex guards
 * the sink list and the minimum level, and is held while sinks write, so lines reach all sinks
 * whole and in the same order. At exit the sinks are flushed and released, but the logger object
 * itself stays usable.
 */
#include "core/Logger.h"

#include <cstdlib>

#include "core/FileSink.h"
#include "core/LogFormat.h"

namespace velk {

namespace {

// Never destroyed: exit-time code may still log after the teardown has released the sinks.
union LoggerStorage {
    constexpr LoggerStorage() : logger() {}
    // The empty body leaves the member's destructor uncalled, which a union member allows.
    ~LoggerStorage() {}
    Logger logger;
};
// constinit makes the compiler reject any initialiser that would have to run at start-up, so other
// static initialisers can already log.
constinit LoggerStorage gLoggerStorage;

// A value outside the enum is written as "info".
std::string_view LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Warn: return "warn";
        case LogLevel::Error: return "error";
        case LogLevel::Fatal: return "fatal";
        default: return "info";
    }
}

}  // namespace

Logger& Logger::Instance() {
    static std::once_flag teardownRegistered;
    // Registers the teardown once, on first use, however many threads arrive together.
    std::call_once(teardownRegistered,
                   [] { std::atexit([] { gLoggerStorage.logger.TearDown(); }); });
    return gLoggerStorage.logger;
}

void Logger::Info(std::string_view component, std::string_view message, LogFields fields) {
    Log(LogLevel::Info, component, message, std::move(fields));
}

void Logger::Warn(std::string_view component, std::string_view message, LogFields fields) {
    Log(LogLevel::Warn, component, message, std::move(fields));
}

void Logger::Error(std::string_view component, std::string_view message, LogFields fields) {
    Log(LogLevel::Error, component, message, std::move(fields));
}

void Logger::Log(LogLevel level, std::string_view component, std::string_view message,
                 LogFields fields) {
    // The mutex isn't recursive: a sink that logs from Write or Flush would deadlock here.
    std::lock_guard lock(mutex_);
    // Checked before formatting, so a dropped line costs no string building.
    if (level < minLevel_ || sinks_.empty()) return;
    const std::string line = FormatLine(level, component, message, fields, FormatUtcTimestamp());
    for (const auto& sink : sinks_) sink->Write(line);
}

void Logger::SetMinLevel(LogLevel level) {
    std::lock_guard lock(mutex_);
    minLevel_ = level;
}

void Logger::AddSink(std::shared_ptr<ILogSink> sink) {
    if (!sink) return;
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Logger::AddFileSink(const std::string& path) { AddSink(std::make_shared<FileSink>(path)); }

void Logger::Flush() {
    std::lock_guard lock(mutex_);
    for (const auto& sink : sinks_) sink->Flush();
}

void Logger::TearDown() {
    // Declared outside the locked block, so the last references go after the mutex is free; a sink
    // whose destructor logs then doesn't deadlock. Later lines find no sinks and are dropped.
    std::vector<std::shared_ptr<ILogSink>> released;
    {
        std::lock_guard lock(mutex_);
        for (const auto& sink : sinks_) sink->Flush();
        released.swap(sinks_);
    }
}

// Only the level and timestamp go in unescaped, so a caller's timestamp must already be valid
// inside a JSON string.
std::string Logger::FormatLine(LogLevel level, std::string_view component,
                               std::string_view message, const LogFields& fields,
                               std::string_view timestamp) {
    std::string line;
    line.reserve(128 + message.size());
    line += "{\"ts\":\"";
    line += timestamp;
    line += "\",\"level\":\"";
    line += LevelName(level);
    line += "\",\"component\":\"";
    line += EscapeJsonString(component);
    line += "\",\"correlationId\":\"";
    line += EscapeJsonString(CurrentCorrelationId());
    line += "\",\"message\":\"";
    line += EscapeJsonString(message);
    line += '"';
    // With no fields, "meta" is left out altogether; field values are always quoted, so a count of
    // 3 appears as "3".
    if (!fields.empty()) {
        line += ",\"meta\":{";
        bool first = true;
        for (const auto& [key, value] : fields) {
            if (!first) line += ',';
            first = false;
            line += '"';
            line += EscapeJsonString(key);
            line += "\":\"";
            line += EscapeJsonString(value);
            line += '"';
        }
        line += '}';
    }
    line += "}\n";
    return line;
}

}  // namespace velk
