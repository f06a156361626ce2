/*
 * Writes a gateway's JSON configuration into its folder, launches the executable on it and returns
 * from the constructor only once the port answers HTTP.
 */
#include "harness/GatewayProcess.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "harness/Loopback.h"

namespace velk::test {

// config is a copy, so the keys set here replace the caller's values without changing the caller's
// object.
GatewayProcess::GatewayProcess(nlohmann::json config, int port, const std::filesystem::path& folder)
    : port_(port), dataDir_(folder / "data") {
    std::filesystem::create_directories(folder);
    config["listenAddress"] = "127.0.0.1";
    config["port"] = port;
    config["dataDir"] = dataDir_.string();
    const auto configFile = folder / "gateway.json";
    std::ofstream(configFile) << config.dump(2);
    ::chmod(configFile.c_str(), 0600);  // it holds password hashes and node secrets
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELK_GATEWAY_EXECUTABLE, "--config", configFile.string()},
        folder / "gateway.log");
    // On a time-out the log is copied into the message first; the throw then destroys process_,
    // which stops the child.
    if (!WaitForHttp(port_, "/", std::chrono::seconds(20)))
        throw std::runtime_error("velk-gateway did not start:\n" + process_->LogText());
}

}  // namespace velk::test
