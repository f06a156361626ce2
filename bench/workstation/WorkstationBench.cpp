// The workstation as the reader feels it: the real main window under a private Xvfb, signed
// in to velk-gateway with its Orthanc (in a private network namespace, so it needs root), each
// figure beside the engine doing the same work in the same run.
#include <iostream>

#include "BenchWorld.h"
#include "CacheOpenBench.h"
#include "VolumeFrameBench.h"
#include "harness/Loopback.h"

namespace {

int Run() {
    // Orthanc listens on every interface: it only runs inside the private network namespace.
    if (const std::string reason = velk::test::PrivateNetworkSkipReason(); !reason.empty()) {
        std::cout << "velk-bench-workstation: skipped: " << reason << "\n";
        return 0;
    }
    velk::bench::BenchWorld world;
    velk::bench::RunCacheOpenBench(world);
    velk::bench::RunVolumeFrameBench(world);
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
