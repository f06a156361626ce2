/*
 * Runs the chosen benchmark parts in table order and turns their results into an exit code: 0 when
 * all that ran succeeded, 1 when one failed, 2 when no name matched.
 */
#include "ImagingBench.h"

#include <cstdio>
#include <cstring>

namespace {

struct Part {
    const char* name;
    int (*run)();
};

constexpr Part kParts[] = {
    {"reslice", RunResliceBenchmark},
    {"series", RunSeriesLoadBenchmark},
    {"volume", RunVolumeViewBenchmark},
};

// With no arguments every part runs; otherwise only the parts named on the command line.
bool wanted(const char* name, int argc, char** argv) {
    if (argc <= 1) {
        return true;
    }
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int ran = 0;
    for (const Part& part : kParts) {
        if (wanted(part.name, argc, argv)) {
            ++ran;
            // Adds one per failed part, whatever its code, and the remaining parts still run.
            failures += part.run() != 0;
        }
    }
    // An unknown name beside a known one is ignored without a message.
    if (ran == 0) {
        std::fprintf(stderr, "usage: %s [reslice] [series] [volume]\n", argv[0]);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
