/*
 * Runs a private Orthanc out of a given folder, with storage, index, configuration and log all
 * inside it, and uploads DICOM files through its REST API. The constructor returns only once
 * /system answers, so Upload can be called right away.
 */
#include "harness/OrthancServer.h"

#include <httplib.h>

#include <fstream>
#include <stdexcept>

#include "harness/Loopback.h"

namespace velk::test {

OrthancServer::OrthancServer(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "storage");
    // Chosen before the configuration is built, since Orthanc learns its port from that file.
    port_ = FreeLoopbackPort();
    // With the DICOM server off, HTTP is the one way in, and a single free port is enough.
    const nlohmann::json config = {
        {"Name", "velk-test-orthanc"},
        {"StorageDirectory", (folder / "storage").string()},
        {"IndexDirectory", (folder / "storage").string()},
        {"HttpPort", port_},
        {"HttpServerEnabled", true},
        {"DicomServerEnabled", false},
        {"RemoteAccessAllowed", false},
        {"AuthenticationEnabled", false},
        {"HttpThreadsCount", 50},
        {"StorageCompression", false},
        {"SaveJobs", false},
        {"Plugins", {"/usr/share/orthanc/plugins/libOrthancDicomWeb.so"}},
        {"DicomWeb", {{"Enable", true}, {"Root", "/dicom-web/"}, {"EnableWado", false}}}};
    const auto configFile = folder / "orthanc.json";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before Orthanc reads it.
    std::ofstream(configFile) << config.dump(2);
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/sbin/Orthanc", configFile.string()}, folder / "orthanc.log");
    if (!WaitForHttp(port_, "/system", std::chrono::seconds(30)))
        throw std::runtime_error("Orthanc did not start:\n" + process_->LogText());
}

nlohmann::json OrthancServer::Upload(const std::string& dicomBytes) const {
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Post("/instances", dicomBytes, "application/dicom");
    if (!result || result->status != 200)
        throw std::runtime_error("Orthanc refused an instance: " +
                                 (result ? result->body : std::string("no answer")));
    // IntegrationWorld takes ParentStudy and ParentSeries from this reply.
    return nlohmann::json::parse(result->body);
}

}  // namespace velk::test
