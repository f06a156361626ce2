// The workstation as the reader feels it: the real main window under a private Xvfb, signed
// in to velk-gateway with its Orthanc (in a private network namespace, so it needs root), each
// figure beside the engine doing the same work in the same run.
#include <cstdlib>
#include <iostream>

#include "BenchWorld.h"
#include "CacheOpenBench.h"
#include "InteractionBench.h"
#include "OrthancOpenBench.h"
#include "SlabChangeBench.h"
#include "VolumeFrameBench.h"
#include "harness/Loopback.h"
#include "workstation/window/MainWindow.h"

namespace {

int Run() {
    // Orthanc listens on every interface: it only runs inside the private network namespace.
    if (const std::string reason = velk::test::PrivateNetworkSkipReason(); !reason.empty()) {
        std::cout << "velk-bench-workstation: skipped: " << reason << "\n";
        return 0;
    }
    // VELK_BENCH_OPENS_ONLY=1 measures the study opens alone, for work on the open road.
    const bool opensOnly = std::getenv("VELK_BENCH_OPENS_ONLY") != nullptr;
    velk::bench::BenchWorld world;
    {
        // The MPR figures run in the window the cache open left, which goes before the
        // Orthanc open measures its own.
        const std::unique_ptr<velk::MainWindow> window = velk::bench::RunCacheOpenBench(world);
        if (!opensOnly) {
            velk::bench::RunSlabChangeBench(world, *window);
            velk::bench::RunInteractionBench(world, *window);
        }
    }
    velk::bench::RunOrthancOpenBench(world);
    if (!opensOnly) velk::bench::RunVolumeFrameBench(world);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        std::cerr << "velk-bench-workstation: " << e.what() << "\n";
        return 1;
    }
}
