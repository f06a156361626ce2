/*
 * Writes and uploads a phantom series, then times two ways of opening it and prints each beside a
 * reference from the same run. The first open has the window fetch the study through the gateway
 * client; its reference streams the same instances to disk with that client and reads them. The
 * second open follows a closeStudy, and its reference reads the DICOM files the first open left in
 * the archive. The order is therefore fixed: upload, stream reference, first open, archive
 * reference, reopen.
 */
#include "OrthancOpenBench.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "EventLoopWait.h"
#include "OpenReference.h"
#include "WindowOpenMeasure.h"
#include "api/VelkApiClient.h"
#include "imaging/core/DataStorage.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "storage/StudyArchiveDirectoryName.h"
#include "tools/phantom/CbctStudyWriter.h"
#include "viewer/viewports/OpenGlAvailability.h"
#include "workstation/startup/Startup.h"
#include "workstation/window/MainWindow.h"

namespace velk::bench {

namespace {

// Not the cache bench's study: this one has no volume cache, so the window goes to the PACS.
constexpr const char* kStudyUID = "2.25.400512512";

struct UploadedSeries {
    std::string studyOrthancId;
    std::string seriesOrthancId;
    std::string studyInstanceUID;
    std::string seriesInstanceUID;
};

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the series to a scratch folder, uploads it file by file and keeps the ids that the later
// steps need: the Orthanc ids from the answers, the DICOM UIDs from the written study.
UploadedSeries WriteAndUploadSeries(const BenchWorld& world) {
    std::cout << "writing the 512 x 512 x 400 phantom CBCT as DICOM and uploading it\n"
              << std::flush;
    velk::phantom::CbctSpec spec;
    spec.dimensions = {512, 512, 400};
    spec.spacing = {0.15, 0.15, 0.15};
    spec.studyInstanceUID = kStudyUID;
    spec.patientId = kPatientId;
    const velk::phantom::WrittenStudy study =
        velk::phantom::WriteCbctStudy(world.folder() / "orthanc-study", spec);
    UploadedSeries uploaded{{}, {}, study.studyInstanceUID, study.series.front().seriesInstanceUID};
    for (const auto& file : study.series.front().files) {
        const nlohmann::json answer = world.orthanc().Upload(ReadBytes(file));
        // Each answer overwrites the ids of the one before, which is harmless as the files belong
        // to one series. An answer without the field gives an empty string, not an exception.
        uploaded.studyOrthancId = answer.value("ParentStudy", "");
        uploaded.seriesOrthancId = answer.value("ParentSeries", "");
    }
    std::filesystem::remove_all(world.folder() / "orthanc-study");
    return uploaded;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Retrieves the listed instances and writes each to a file named after its id. The returned paths
// are in the order the callback delivered the instances, which need not be the order of ids.
std::vector<std::string> StreamSeries(VelkApiClient& client, const UploadedSeries& series,
                                      const std::vector<std::string>& ids,
                                      const std::filesystem::path& folder) {
    // Emptied on each call, so the warm-up and the three timed runs all create their files anew
    // instead of overwriting those of the run before.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    files.reserve(ids.size());
    client.RetrieveSeriesDicomWeb(series.studyInstanceUID, series.seriesInstanceUID, ids,
                                  [&](const std::string& id, const std::uint8_t* data,
                                      std::uint64_t size, std::uint64_t, std::uint64_t) {
                                      // The path is stored before the write because WriteFile
                                      // takes it from files.back().
                                      files.push_back((folder / (id + ".dcm")).string());
                                      WriteFile(files.back(), data, size);
                                  },
                                  {}, {});
    return files;
}

// Analyses the files, then loads them. Anything but one output with an image throws, since a
// series split into several volumes would not be the same work as the window's open.
void ReadSeries(const std::vector<std::string>& files) {
    velk::img::DicomSeriesReader reader(files);
    reader.analyzeInputFiles();
    reader.loadImages();
    if (reader.numberOfOutputs() != 1 || !reader.output(0).image)
        throw std::runtime_error("the reference read gave no single volume");
}

// Looks only at the folder itself, not below it, and matches the extension by exact case. The
// order of the paths is whatever the directory iterator gives. An empty result throws here, before
// a reference could be timed on nothing.
std::vector<std::string> DicomFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dcm") files.push_back(entry.path().string());
    if (files.empty()) throw std::runtime_error("no archived files in " + folder.string());
    return files;
}

void PrintOpen(const char* name, double oursMs, double referenceMs, const char* goal) {
    std::printf("RESULT %s ours=%.1fms reference=%.1fms ratio=%.3f goal=%s\n", name, oursMs,
                referenceMs, oursMs / referenceMs, goal);
}

}  // namespace

void RunOrthancOpenBench(BenchWorld& world) {
    const UploadedSeries series = WriteAndUploadSeries(world);
    // Two bytes a voxel: 512 x 512 x 400 x 2 is 209,715,200 bytes, or 200 MiB at 1,048,576 bytes
    // each. It sets the memory goal printed at the end.
    const double volumeMib = 512.0 * 512.0 * 400.0 * 2.0 / kMiB;

    // The reference and the window share this one signed-in client, so both fetch over the same
    // kind of connection and neither open includes a sign-in.
    const std::shared_ptr<VelkApiClient> client = world.signIn();
    const std::vector<std::string> ids = client->ListSeriesInstances(series.seriesOrthancId);
    const std::filesystem::path streamed = world.folder() / "reference-stream";
    double streamMs = 0;
    double readMs = 0;
    const double referenceMs = OpenReferenceMs([&] {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::string> files = StreamSeries(*client, series, ids, streamed);
        const auto read = std::chrono::steady_clock::now();
        ReadSeries(files);
        // The time since start less the time since read is the streaming share: 900 ms in all with
        // 300 ms since read leaves 600 ms. Both variables are overwritten by each run, while the
        // median returned may come from another run, so the two parts need not add up to it.
        streamMs = MsSince(start) - MsSince(read);
        readMs = MsSince(read);
        return MsSince(start);
    });
    std::filesystem::remove_all(streamed);
    std::printf("reference: stream %.1f ms + DicomSeriesReader %.1f ms (its last run)\n", streamMs,
                readMs);

    auto storage = std::make_shared<velk::img::DataStorage>();
    velk::MainWindow window(storage, velk::ConfigDirectory(), client, false);
    window.resize(1440, 900);
    window.show();
    // The same rest that OpenReferenceMs puts before each of its runs, so that both sides start
    // from an idle moment.
    WaitMs(kOpenPauseMs);
    std::printf("3D view: %s\n", velk::IsOpenGlAvailable() ? "on (OpenGL)" : "off (no OpenGL)");

    // Used for both opens with the same arguments, so what differs between them is the state the
    // first one leaves behind, not the request.
    const auto open = [&] {
        window.openStudy(QString::fromStdString(series.studyOrthancId),
                         QString::fromStdString(series.studyInstanceUID),
                         QStringLiteral("Phantom^Cbct"), QStringLiteral("CT"),
                         QStringLiteral("20240105"));
    };
    const OpenFigures fromOrthanc = MeasureWindowOpen(world.application(), open);
    WaitMs(500);

    // The folder is looked up only after the first open, which is what fills it.
    const std::vector<std::string> archived = DicomFilesIn(
        world.volumeCacheDir(velk::StudyArchiveDirectoryName(series.studyInstanceUID)) / "dicom");
    const double archiveReferenceMs = OpenReferenceMs([&] {
        const auto start = std::chrono::steady_clock::now();
        ReadSeries(archived);
        return MsSince(start);
    });
    // Closed first, so that the second call opens the study again rather than meeting it already
    // open. The pause then gives the reopen the same rest as its reference.
    window.closeStudy();
    WaitMs(kOpenPauseMs);
    const OpenFigures fromArchive = MeasureWindowOpen(world.application(), open);

    PrintOpen("workstation_orthanc_open_first_frame", fromOrthanc.firstFrameMs, referenceMs,
              "<=1.25");
    std::printf("RESULT workstation_orthanc_open_gui_stall ours=%.1fms goal=<=50ms\n",
                fromOrthanc.longestStallMs);
    // The goal is one and a half times the volume plus 96 MiB: 1.5 x 200 + 96 = 396 MiB.
    std::printf("RESULT workstation_orthanc_open_memory peak_rss_mib=%.1f goal=<=%.1f\n",
                fromOrthanc.peakOverIdleMib, 1.5 * volumeMib + 96.0);
    PrintOpen("workstation_archive_reopen_first_frame", fromArchive.firstFrameMs,
              archiveReferenceMs, "<=1.1");
    std::printf("RESULT workstation_archive_reopen_gui_stall ours=%.1fms goal=<=50ms\n",
                fromArchive.longestStallMs);
    std::fflush(stdout);
}

}  // namespace velk::bench
