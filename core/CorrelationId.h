#pragma once

#include <string>

namespace velk {

// The calling thread's correlation id; empty unless a scope is active.
std::string& CurrentCorrelationId();

// Installs an id for the calling thread and restores the previous one when it ends.
class ScopedCorrelationId {
public:
    explicit ScopedCorrelationId(std::string id);
    ~ScopedCorrelationId();
    ScopedCorrelationId(const ScopedCorrelationId&) = delete;
    ScopedCorrelationId& operator=(const ScopedCorrelationId&) = delete;

private:
    std::string previous_;
};

// "sess-<steady ms, 8 hex>-load-<process-wide counter, 8 hex>".
std::string NewLoadCorrelationId();

}  // namespace velk
