#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/LogSink.h"

namespace velk::test {

// Keeps every line it is given; the logger's mutex already serialises the calls.
class MemoryLogSink : public ILogSink {
public:
    void Write(std::string_view line) override { lines.emplace_back(line); }
    void Flush() override { ++flushes; }

    std::vector<std::string> lines;
    int flushes = 0;
};

}  // namespace velk::test
