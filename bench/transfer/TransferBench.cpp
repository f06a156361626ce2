// Series transfer through the gateway: our DICOMweb stream and parallel download against curl on
// the same URLs, and the gateway's own cost against curl straight to Orthanc.
#include <malloc.h>
#include <sys/wait.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "api/VelkApiClient.h"
#include "harness/IntegrationWorld.h"
#include "harness/Loopback.h"

namespace {

using velk::test::IntegrationWorld;

constexpr int kSlices = 400;
constexpr int kSize = 512;
// Odd, so that Median returns a time that was measured and not the mean of two.
constexpr int kRepeats = 9;
// The wildcard accepts whatever transfer syntax the instances are stored in, so the request itself
// doesn't ask for a conversion. Both curl stream commands send this same value.
constexpr const char* kDicomWebAccept =
    "multipart/related; type=\"application/dicom\"; transfer-syntax=*";

// Times `run` alone: `prepare` (emptying the output of the last run) is not counted.
double Milliseconds(const std::function<void()>& run, const std::function<void()>& prepare = {}) {
    // The default is an empty function, which would throw if called.
    if (prepare) prepare();
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Takes a copy, so sorting leaves the caller's samples in run order. {3, 1, 2} gives 2 and {1, 2,
// 3, 4} gives 2.5. The list must not be empty, since the even branch would then index before its
// start.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Resets the kernel's peak resident set size of this process, then reads it back later.
void ResetPeakRss() {
    ::malloc_trim(0);
    // Heap pages freed by earlier runs are handed back first, as the new peak starts from what is
    // resident at this moment. The temporary stream closes, and so flushes, at the end of the
    // statement.
    std::ofstream("/proc/self/clear_refs") << "5";
}
// The key includes its colon and has to open the line. stod skips the padding and stops at the
// unit, so "VmRSS:   20480 kB" gives 20.0.
double StatusMib(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    // No line matched. Callers fold the value in with max against 0, so it doesn't lower a figure.
    return -1;
}

// The command goes through the shell, which is why the URLs in it are quoted. A shell that can't
// be started, an end by signal and a non-zero exit code all throw, so a failed transfer is not
// recorded as a time.
void Run(const std::string& command) {
    const int rc = std::system(command.c_str());
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0)
        throw std::runtime_error("failed: " + command);
}

void WriteFile(const std::filesystem::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // A stream that failed to open stays failed through the write, so this one test covers both
    // cases.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Removing a folder that doesn't exist is no error, so the first call works like the later ones.
void FreshFolder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

// A ratio below 1 means ours was faster: 230 ms against 200 ms prints 1.150. The goal is only
// printed; nothing here compares it with the ratio or changes the exit code.
void Result(const std::string& name, double ours, double reference, const std::string& goal) {
    std::printf("RESULT %s ours=%.0fms reference=%.0fms ratio=%.3f goal=%s\n", name.c_str(), ours,
                reference, ours / reference, goal.c_str());
}

// Uploads one large series, signs in, prepares five transfers of it as Figures, runs each once
// untimed and then kRepeats times in turn, and prints the medians. Failures are thrown to main.
int Bench() {
    IntegrationWorld world(velk::test::WorldOptions{.studyASlices = 2});
    const auto folder = world.Folder() / "bench";
    std::filesystem::create_directories(folder);

    velk::test::SeededSeries series;
    // Outlives the block below because the memory goal at the end is built from it, after the file
    // contents are gone.
    std::size_t largest = 0;
    {
        velk::phantom::CtSeriesSpec spec;
        spec.patientId = "PAT-A1";  // org-a's patient
        spec.slices = kSlices;
        spec.rows = kSize;
        spec.columns = kSize;
        series = world.UploadSeries(spec);
        std::uint64_t total = 0;
        for (const auto& file : series.files) {
            largest = std::max(largest, file.size());
            total += file.size();
        }
        std::printf("series: %d instances, %.1f MiB, largest %.1f KiB\n", kSlices,
                    total / 1048576.0, largest / 1024.0);
        // Releases the uploaded bytes, which would otherwise stay resident and count in the
        // stream's memory peak. The identifiers in series are still needed below.
        series.files = {};
    }

    velk::ApiClientConfig config;
    config.baseUrl = QString::fromStdString(world.CloudUrl());
    velk::VelkApiClient client(config);
    const auto login = client.Login(QString::fromStdString(world.Radiologist().email),
                                    IntegrationWorld::kPassword);
    if (!login.ok) throw std::runtime_error("sign-in failed: " + login.error.toStdString());
    // One list serves our download and curl's config, so both fetch the same instances.
    const std::vector<std::string> ids = client.ListSeriesInstances(series.seriesOrthancId);

    // curl reads the bearer from a private file, never from its command line.
    const std::string token = world.SignIn(world.Radiologist());
    const auto headers = folder / "headers";
    {
        std::ofstream out(headers);
        out << "Authorization: Bearer " << token << "\nAccept: " << kDicomWebAccept << "\n";
    }
    std::filesystem::permissions(
        headers, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string dicomWebPath =
        "dicom-web/studies/" + series.studyInstanceUID + "/series/" + series.seriesInstanceUID;
    // Ends in a slash; the series path and the per-instance paths are both appended to it
    // directly.
    const std::string proxy = world.CloudUrl() + "/apps/pacs/api/viewer-proxy/";
    const auto curlFile = folder / "curl.out";
    // With --fail an HTTP error gives a non-zero exit, so Run throws instead of timing an error
    // page. The multipart reply is saved unsplit in one file.
    const std::string curlStream = "curl -sS --fail -H @" + headers.string() + " -o " +
                                   curlFile.string() + " '" + proxy + dicomWebPath + "'";
    // The same DICOMweb path asked of Orthanc itself, without the bearer header, so that the
    // difference from curlStream is the gateway.
    const std::string curlDirect = "curl -sS --fail -H 'Accept: " + std::string(kDicomWebAccept) +
                                   "' -o " + curlFile.string() + " '" + world.OrthancUrl() + "/" +
                                   dicomWebPath + "'";

    const auto parts = folder / "parts";
    const auto freshParts = [&] { FreshFolder(parts); };
    const auto freshCurlFile = [&] { std::filesystem::remove(curlFile); };
    // Each part is written to disk inside the callback, so our time includes the file output just
    // as curl's does. Here the reply is also split into one file per instance.
    auto ourStream = [&] {
        client.RetrieveSeriesDicomWeb(series.studyInstanceUID, series.seriesInstanceUID, ids,
                                      [&](const std::string& id, const std::uint8_t* data,
                                          std::uint64_t size, std::uint64_t, std::uint64_t) {
                                          WriteFile(parts / (id + ".dcm"),
                                                    reinterpret_cast<const char*>(data), size);
                                      },
                                      {}, {});
    };

    const auto curlConfig = folder / "curl-parallel.cfg";
    {
        // Each instance gives a url line followed by its output line, the pairing curl expects in
        // a config file. The block closes the stream, so the file is complete before curl reads
        // it.
        std::ofstream out(curlConfig);
        for (const auto& id : ids)
            out << "url = \"" << proxy << "instances/" << id << "/file\"\noutput = \""
                << (parts / (id + ".dcm")).string() << "\"\n";
    }
    // The limit of 10 parallel transfers matches the 10 passed to DownloadInstances below; change
    // both together or the comparison is no longer like for like.
    const std::string curlParallel =
        "curl -sS --no-progress-meter --fail --parallel --parallel-max 10 -H @" + headers.string() +
        " -K " + curlConfig.string();
    auto ourDownload = [&] {
        client.DownloadInstances(
            ids,
            [&](const std::string& id, const std::vector<std::uint8_t>& bytes, std::uint64_t,
                std::uint64_t) {
                WriteFile(parts / (id + ".dcm"), reinterpret_cast<const char*>(bytes.data()),
                          bytes.size());
            },
            {}, 10);
    };

    // One timed transfer: what to run, how to clear its output and the times collected so far.
    struct Figure {
        std::function<void()> run;
        std::function<void()> prepare;  // empties the output of the last run, not counted
        std::vector<double> ms;
    };
    // The lambdas capture locals of this function by reference, so a Figure must not outlive it.
    Figure streamOurs{ourStream, freshParts, {}};
    Figure streamCurl{[&] { Run(curlStream); }, freshCurlFile, {}};
    Figure downloadOurs{ourDownload, freshParts, {}};
    Figure downloadCurl{[&] { Run(curlParallel); }, freshParts, {}};
    Figure direct{[&] { Run(curlDirect); }, freshCurlFile, {}};
    // Holds pointers, so that times pushed in the loop land in the named figures read at the end.
    // The order here is the order within each round.
    const std::vector<Figure*> figures = {&streamOurs, &streamCurl, &downloadOurs, &downloadCurl,
                                          &direct};

    // One untimed run of each, so that every figure reads from Orthanc's warm storage and
    // writes the same files as in the timed runs.
    for (Figure* figure : figures) Milliseconds(figure->run, figure->prepare);

    // Interleaved, so that a load change on this shared machine touches every figure alike.
    double peakRss = 0;
    // The highest resident size seen just before a stream, printed to show how much of the peak
    // was there already.
    double baselineRss = 0;
    for (int i = 0; i < kRepeats; ++i) {
        for (Figure* figure : figures) {
            // Memory is followed for our stream only: curl runs as a child process, whose memory
            // doesn't show in this process's status.
            if (figure == &streamOurs) {
                ResetPeakRss();
                baselineRss = std::max(baselineRss, StatusMib("VmRSS:"));
            }
            figure->ms.push_back(Milliseconds(figure->run, figure->prepare));
            // Read at once, before our parallel download runs in this process and could raise the
            // same peak.
            if (figure == &streamOurs) peakRss = std::max(peakRss, StatusMib("VmHWM:"));
        }
    }

    std::printf("resident before each stream: at most %.1f MiB\n", baselineRss);
    Result("transfer_stream", Median(streamOurs.ms), Median(streamCurl.ms), "<=1.15");
    // The goal allows one largest instance plus 64 MiB, far less than the series: with a largest
    // file of 512 KiB it would be 64.5 MiB.
    std::printf("RESULT transfer_stream_memory peak_rss_mib=%.1f goal=<=%.1f\n", peakRss,
                largest / 1048576.0 + 64);
    Result("transfer_parallel_download", Median(downloadOurs.ms), Median(downloadCurl.ms),
           "<=1.25");
    // Curl through the gateway takes the place of ours and curl straight to Orthanc is the
    // reference, so our client plays no part in this ratio.
    Result("transfer_gateway_cost", Median(streamCurl.ms), Median(direct.ms), "<=1.2");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A reason to skip ends with exit code 1, so a run without figures doesn't pass for a finished
    // one.
    const std::string skip = velk::test::PrivateNetworkSkipReason();
    if (!skip.empty()) {
        std::cerr << skip << "\n";
        return 1;
    }
    try {
        // When Bench throws, its locals, the test world among them, are destroyed before the
        // handler prints the message.
        return Bench();
    } catch (const std::exception& e) {
        std::cerr << "velk-bench-transfer: " << e.what() << "\n";
        return 1;
    }
}
