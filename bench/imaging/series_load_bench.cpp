/*
 * Times loading a synthetic CT series with DicomSeriesReader and, on the same files, a dcm2niix
 * child process, then prints both times and their ratio. RunSeriesLoadBenchmark makes a temporary
 * folder, has WriteSeries fill it, and hands the returned paths to the reader and the folder to
 * RunReference. The slices are written before the clock starts, so the cost of making them is in
 * neither figure. A wrong reader result or a failed dcm2niix run turns the return code to 1.
 */
#include "ImagingBench.h"
#include "dicom_test_files.h"
#include "imaging/dicom/DicomSeriesReader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSlices = 400;
constexpr int kSize = 512;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A single slice object is reused: size and spacing are set once, while pixels, position and
// instance number are rewritten for each file. The paths come back in slice order.
std::vector<std::string> WriteSeries(const fs::path& folder) {
    std::vector<std::string> paths;
    velk::test::DicomSlice slice;
    slice.rows = kSize;
    slice.columns = kSize;
    slice.pixelSpacing = "0.3\\0.3";
    slice.pixels.resize(static_cast<std::size_t>(kSize) * kSize);
    for (int k = 0; k < kSlices; ++k) {
        // The values run from -1000 to 1999 and shift by one per slice, so neighbouring slices
        // differ: pixel 1 of slice 2 is 7 + 2 - 1000 = -991. The subtraction wraps in std::size_t,
        // and the cast to int16 brings the negative value back.
        for (std::size_t i = 0; i < slice.pixels.size(); ++i)
            slice.pixels[i] =
                static_cast<std::int16_t>((i * 7 + static_cast<std::size_t>(k)) % 3000 - 1000);
        // The step equals the in-plane spacing of 0.3, which makes the voxels cubic; the last
        // slice lies at 0.3 * 399 = 119.7.
        slice.z = 0.3 * k;
        slice.instance = k + 1;
        paths.push_back((folder / ("slice" + std::to_string(k) + ".dcm")).string());
        velk::test::WriteDicomSlice(paths.back(), slice);
    }
    return paths;
}

// Runs dcm2niix on the folder with its output discarded; false when it fails.
bool RunReference(const fs::path& folder, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These redirections apply in the child only, so this program's own RESULT line still reaches
    // its stdout.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string outArg = out.string();
    std::string inArg = folder.string();
    // The array points into outArg and inArg, which therefore have to live until the spawn call
    // returns.
    char* argv[] = {const_cast<char*>("dcm2niix"),
                    const_cast<char*>("-z"),
                    const_cast<char*>("n"),
                    const_cast<char*>("-o"),
                    outArg.data(),
                    inArg.data(),
                    nullptr};
    pid_t pid = 0;
    // The p variant searches PATH, and the error comes back as the return value, not through
    // errno.
    const int spawned = posix_spawnp(&pid, "dcm2niix", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Blocks until the child ends, so a caller's clock covers the whole conversion, and reaps it.
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int RunSeriesLoadBenchmark() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velk-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name from here
    // on.
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    const fs::path series = root / "series";
    const fs::path out = root / "nifti";
    fs::create_directories(series);
    fs::create_directories(out);
    // Failures inside the try block are gathered here instead of returned, so that the clean-up at
    // the end still runs.
    int rc = 0;
    try {
        const auto paths = WriteSeries(series);
        // One untimed pass of each warms the page cache alike for both.
        RunReference(series, out);
        auto start = Clock::now();
        velk::img::DicomSeriesReader reader(paths);
        reader.analyzeInputFiles();
        reader.loadImages();
        const double ours = MillisecondsSince(start);
        // The series is one evenly spaced stack, so a correct load gives exactly one output with
        // 400 slices.
        if (reader.numberOfOutputs() != 1 || reader.output(0).image->dims()[2] != kSlices) {
            std::cerr << "series_load: unexpected blocks\n";
            rc = 1;
        }
        // Emptied before the clock restarts, so that the timed run doesn't meet the files of the
        // earlier one.
        fs::remove_all(out);
        fs::create_directories(out);
        start = Clock::now();
        if (!RunReference(series, out)) {
            std::cerr << "series_load: dcm2niix failed\n";
            rc = 1;
        }
        const double reference = MillisecondsSince(start);
        std::printf("RESULT series_load ours=%.1fms reference=%.1fms ratio=%.3f goal=<=1.0\n", ours,
                    reference, ours / reference);
    } catch (const std::exception& error) {
        std::cerr << "series_load: " << error.what() << '\n';
        rc = 1;
    }
    std::error_code ec;
    // The error_code overload doesn't throw, so a failed removal leaves the result of the
    // benchmark as it is.
    fs::remove_all(root, ec);
    return rc;
}
