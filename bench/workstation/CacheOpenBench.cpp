#include "CacheOpenBench.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "EventLoopWait.h"
#include "FirstMprFrame.h"
#include "ProcessMemory.h"
#include "imaging/core/DataStorage.h"
#include "storage/ReaderOptions.h"
#include "storage/VolumeCacheReader.h"
#include "testsupport/GuiStallMeter.h"
#include "tools/phantom/CbctVolumeCache.h"
#include "workstation/MainWindow.h"
#include "workstation/Startup.h"

namespace velk::bench {

namespace {

constexpr const char* kStudyUID = "2.25.512512400";

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::filesystem::path ExecutableDir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// The fastest of three loads after a warm-up, so that both sides read a warm page cache; with
// the workstation's own reader options (a 2 GiB decoded-size limit, digests checked when given).
double ReferenceLoadMs(const std::filesystem::path& studyDir) {
    const velk::VolumeCacheReader reader(
        ExecutableDir() / "resources/contracts/volume-cache-manifest.v1.0.json",
        velk::ReaderOptions{2147483648ull, velk::Sha256Policy::VerifyWhenPresent});
    double best = 1e300;
    for (int run = 0; run < 4; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const velk::CacheLoadResult result = reader.Load(studyDir, kStudyUID);
        const double ms = Ms(std::chrono::steady_clock::now() - start);
        if (result.index() != 0)
            throw std::runtime_error("reference load failed: " +
                                     std::get<velk::LoadError>(result).message);
        if (run > 0) best = std::min(best, ms);
    }
    return best;
}

}  // namespace

void RunCacheOpenBench(BenchWorld& world) {
    std::cout << "writing the 512 x 512 x 400 phantom volume cache\n" << std::flush;
    velk::phantom::CbctSpec spec;
    spec.dimensions = {512, 512, 400};
    spec.spacing = {0.15, 0.15, 0.15};
    const std::filesystem::path studyDir = world.volumeCacheDir(kStudyUID);
    velk::phantom::WriteCbctVolumeCache(studyDir, spec, kStudyUID);
    const double volumeMib = 512.0 * 512.0 * 400.0 * 2.0 / kMiB;

    const double referenceMs = ReferenceLoadMs(studyDir);

    auto storage = std::make_shared<velk::img::DataStorage>();
    velk::MainWindow window(storage, velk::ConfigDirectory(), world.signIn(), false);
    window.resize(1440, 900);
    window.show();
    WaitMs(1500);

    const long idleRssKib = StatusKib("VmRSS:");
    ResetPeakRss();
    QElapsedTimer clock;
    FirstMprFrame frame(clock);
    world.application().installEventFilter(&frame);
    velk::test::GuiStallMeter stall;
    stall.start();
    clock.start();
    window.openStudy(QStringLiteral("bench-study"), QString::fromLatin1(kStudyUID),
                     QStringLiteral("Bench^Phantom"), QStringLiteral("CBCT"),
                     QStringLiteral("20240105"));
    while (frame.completedAtMs() < 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double firstFrameMs = frame.completedAtMs();
    WaitMs(300);
    stall.stop();
    const long peakRssKib = StatusKib("VmHWM:");
    world.application().removeEventFilter(&frame);
    if (firstFrameMs < 0) throw std::runtime_error("no MPR frame within 60 s");

    const double peakMib = (peakRssKib - idleRssKib) / 1024.0;
    const double memoryGoal = 1.5 * volumeMib + 96.0;
    std::printf(
        "RESULT workstation_cache_open_first_frame ours=%.1fms reference=%.1fms "
        "ratio=%.3f goal=<=1.25\n",
        firstFrameMs, referenceMs, firstFrameMs / referenceMs);
    std::printf("RESULT workstation_cache_open_gui_stall ours=%.1fms goal=<=50ms\n",
                stall.longestGapMs());
    std::printf("RESULT workstation_cache_open_memory peak_rss_mib=%.1f goal=<=%.1f\n", peakMib,
                memoryGoal);
    std::fflush(stdout);
}

}  // namespace velk::bench
