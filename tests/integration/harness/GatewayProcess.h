#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "harness/ChildProcess.h"

namespace velk::test {

// One velk-gateway process on a given loopback port, running the given configuration (its
// "port" and "listenAddress" are set here). Waits until it answers.
class GatewayProcess {
public:
    GatewayProcess(nlohmann::json config, int port, const std::filesystem::path& folder);

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    ChildProcess& Process() { return *process_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }

private:
    int port_;
    std::filesystem::path dataDir_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace velk::test
