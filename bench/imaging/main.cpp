#include "ImagingBench.h"

int main() {
    int failures = 0;
    failures += RunResliceBenchmark() != 0;
    failures += RunSeriesLoadBenchmark() != 0;
    failures += RunVolumeViewBenchmark() != 0;
    return failures == 0 ? 0 : 1;
}
