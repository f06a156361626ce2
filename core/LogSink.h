#pragma once

#include <string_view>

namespace velk {

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // One complete line, final line feed included.
    virtual void Write(std::string_view line) = 0;
    virtual void Flush() = 0;
};

}  // namespace velk
