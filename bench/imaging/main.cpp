#include "ImagingBench.h"

int main() {
    return RunSeriesLoadBenchmark();
}
