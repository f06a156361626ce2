#pragma once

#include <stdexcept>
#include <string>

namespace velk {

// Every API failure: the server's HTTP status (or the client's own 401/403/404), 0 for local
// checks, time-outs, caps, cancellation and transport failures.
class VelkApiError : public std::runtime_error {
public:
    VelkApiError(int status, const std::string& message, std::string code = {});

    int Status() const { return status_; }
    const std::string& Code() const { return code_; }

private:
    int status_;
    std::string code_;
};

}  // namespace velk
