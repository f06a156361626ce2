#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "harness/ChildProcess.h"

namespace velk::test {

// A private Orthanc with the DICOMweb plugin: own configuration and storage below `folder`, a
// free loopback port, no DICOM server, no remote access, no authentication.
class OrthancServer {
public:
    explicit OrthancServer(const std::filesystem::path& folder);

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // POST /instances; returns Orthanc's answer ({ID, ParentStudy, ParentSeries, ...}).
    nlohmann::json Upload(const std::string& dicomBytes) const;
    void Stop() { process_->Stop(); }

private:
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace velk::test
