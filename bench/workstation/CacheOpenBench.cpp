/*
 * Times the opening of one cached study in the real main window against loading the same cache
 * directly with VolumeCacheReader. The phantom cache is written once and the reader measured
 * first; then the window is built and opens the study several times, closing it and resting in
 * between. First-frame times are reduced to a median, while stall and memory keep the worst open.
 * The study stays open after the last round, and the caller owns the returned window.
 */
#include "CacheOpenBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "BenchMedian.h"
#include "EventLoopWait.h"
#include "OpenReference.h"
#include "WindowOpenMeasure.h"
#include "imaging/core/DataStorage.h"
#include "storage/ReaderOptions.h"
#include "storage/VolumeCacheReader.h"
#include "tools/phantom/CbctVolumeCache.h"
#include "workstation/startup/Startup.h"
#include "workstation/window/MainWindow.h"

namespace velk::bench {

namespace {

constexpr const char* kStudyUID = "2.25.512512400";

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// An odd count makes the median the time of one real open, and the costlier first open cannot set
// it alone.
constexpr int kTimedOpens = 3;

// The link leads to the running binary, so the contract file is found whatever the working
// directory is.
std::filesystem::path ExecutableDir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// The workstation's own reader options: a 2 GiB decoded-size limit, digests checked when given.
double ReferenceLoadMs(const std::filesystem::path& studyDir) {
    const velk::VolumeCacheReader reader(
        ExecutableDir() / "resources/contracts/volume-cache-manifest.v1.0.json",
        velk::ReaderOptions{2147483648ull, velk::Sha256Policy::VerifyWhenPresent});
    // Only Load lies between the two clock readings. The result lives until the lambda returns, so
    // freeing the volume is not timed either.
    return OpenReferenceMs([&] {
        const auto start = std::chrono::steady_clock::now();
        const velk::CacheLoadResult result = reader.Load(studyDir, kStudyUID);
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        if (result.index() != 0)
            throw std::runtime_error("reference load failed: " +
                                     std::get<velk::LoadError>(result).message);
        return ms;
    });
}

}  // namespace

std::unique_ptr<velk::MainWindow> RunCacheOpenBench(BenchWorld& world) {
    std::cout << "writing the 512 x 512 x 400 phantom volume cache\n" << std::flush;
    velk::phantom::CbctSpec spec;
    spec.dimensions = {512, 512, 400};
    spec.spacing = {0.15, 0.15, 0.15};
    // The cache has to lie in the folder of the user who signs in below, under the same study id,
    // for the window to find it.
    const std::filesystem::path studyDir = world.volumeCacheDir(kStudyUID);
    velk::phantom::WriteCbctVolumeCache(studyDir, spec, kStudyUID);
    // At 2 bytes a voxel this is 209,715,200 bytes, or 200 MiB.
    const double volumeMib = 512.0 * 512.0 * 400.0 * 2.0 / kMiB;

    const double referenceMs = ReferenceLoadMs(studyDir);

    auto storage = std::make_shared<velk::img::DataStorage>();
    auto owned =
        std::make_unique<velk::MainWindow>(storage, velk::ConfigDirectory(), world.signIn(), false);
    velk::MainWindow& window = *owned;
    window.resize(1440, 900);
    window.show();
    WaitMs(kOpenPauseMs);

    // Timed as the reference is: several opens, each after the same rest, and their median.
    // The first, in the window just built, also pays for what the window does only once.
    std::vector<double> frames;
    double longestStallMs = 0;
    double peakOverIdleMib = 0;
    for (int i = 0; i < kTimedOpens; ++i) {
        // The first round needs no pause here, as the new window has already rested after being
        // shown.
        if (i > 0) {
            window.closeStudy();
            WaitMs(kOpenPauseMs);
        }
        const OpenFigures open = MeasureWindowOpen(world.application(), [&window] {
            window.openStudy(QStringLiteral("bench-study"), QString::fromLatin1(kStudyUID),
                             QStringLiteral("Bench^Phantom"), QStringLiteral("CBCT"),
                             QStringLiteral("20240105"));
        });
        frames.push_back(open.firstFrameMs);
        longestStallMs = std::max(longestStallMs, open.longestStallMs);
        peakOverIdleMib = std::max(peakOverIdleMib, open.peakOverIdleMib);
    }

    std::printf("cache open: first MPR frame");
    for (const double ms : frames) std::printf(" %.1f", ms);
    std::printf(" ms (the first in the new window)\n");
    const double oursMs = MedianOf(frames);
    // For the 200 MiB volume the goal comes to 1.5 * 200 + 96 = 396 MiB.
    const double memoryGoal = 1.5 * volumeMib + 96.0;
    std::printf(
        "RESULT workstation_cache_open_first_frame ours=%.1fms reference=%.1fms "
        "ratio=%.3f goal=<=1.25\n",
        oursMs, referenceMs, oursMs / referenceMs);
    std::printf("RESULT workstation_cache_open_gui_stall ours=%.1fms goal=<=50ms\n",
                longestStallMs);
    std::printf("RESULT workstation_cache_open_memory peak_rss_mib=%.1f goal=<=%.1f\n",
                peakOverIdleMib, memoryGoal);
    std::fflush(stdout);
    return owned;
}

}  // namespace velk::bench
