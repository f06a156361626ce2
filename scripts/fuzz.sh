#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) in their own build folder
# and runs one target or all of them for the given seconds each, over the committed seeds, the
# regression inputs and what earlier runs found. Exits non-zero when a target fails; the input
# that failed is kept under <build>/artifacts/<target>/. A target stops at its first failure
# unless VELK_FUZZ_KEEP_GOING=1, which runs it in a child process that is restarted after every
# failure, for long runs while a fault is still known and unfixed.
# SECONDS 0 replays the seeds and the regression inputs once, without mutating them: the
# deterministic check the test run makes.
#   scripts/fuzz.sh [TARGET|all] [SECONDS]       (default: all 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(multipart volume_cache chunk_decompressor word_package dicom_series launch_request
    release_manifest measurements_document)
# Real DICOM files in many transfer syntaxes that nobody on this project wrote.
pydicom_files=/usr/lib/python3/dist-packages/pydicom/data/test_files

which=${1:-all}
seconds=${2:-30}
if [ "$which" != all ] && [[ ! " ${targets[*]} " =~ " $which " ]]; then
    echo "usage: $0 [TARGET|all] [SECONDS]; targets: ${targets[*]}" >&2
    exit 2
fi
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }
command -v clang++-14 >/dev/null || { echo "clang++-14 is missing: run scripts/install-deps.sh" >&2; exit 1; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DVELK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL bounds the build's jobs, as for any cmake --build.
if [ "$which" = all ]; then
    cmake --build "$build"
else
    cmake --build "$build" --target "velk-fuzz-$which"
fi

# The targets' scratch files, on tmpfs where there is one; a crashed run leaves its files here.
scratch=$(mktemp -d -p /dev/shm velk-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

# One target: its growing corpus first (the only folder libFuzzer writes to), then the inputs
# it only reads. Prints one summary line and returns the fuzzer's status.
run_target() {
    local target=$1
    local corpus=$build/corpus/$target artifacts=$build/artifacts/$target
    local log=$build/logs/$target.log
    mkdir -p "$corpus" "$artifacts" "$build/logs"
    local inputs=("$root/fuzz/seeds/$target") folders=("$root/fuzz/regressions")
    local length=(-max_total_time="$seconds")
    if [ "$seconds" -eq 0 ]; then
        length=(-runs=0)
    else
        inputs=("$corpus" "${inputs[@]}")
        folders+=("$root/fuzz/findings-new")
    fi
    [ "$target" = dicom_series ] && [ -d "$pydicom_files" ] && inputs+=("$pydicom_files")
    local folder
    for folder in "${folders[@]}"; do
        [ -d "$folder" ] && inputs+=("$folder")
    done
    local keep_going=()
    [ "${VELK_FUZZ_KEEP_GOING:-0}" = 1 ] &&
        keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
    local started=$build/logs/$target.started
    touch "$started"
    local status=0
    LSAN_OPTIONS=suppressions=$root/scripts/lsan-suppressions.txt \
    "$build/fuzz/velk-fuzz-$target" "${length[@]}" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${keep_going[@]}" "${inputs[@]}" \
        >"$log" 2>&1 || status=$?
    local execs cov found
    execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 || true)
    execs=${execs:-#0}  # none when the first inputs already failed
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 || true)
    found=$(find "$artifacts" -type f -newer "$started" | sort)
    if [ "$status" -eq 0 ] && [ -z "$found" ]; then
        echo "FUZZ $target ok execs=${execs#\#} ${cov} log=$log"
        return 0
    fi
    echo "FUZZ $target FAILED (status $status) execs=${execs#\#} ${cov} log=$log"
    grep -E '^==[0-9]+==.*ERROR|expectation broken|^SUMMARY' "$log" | sort | uniq -c | head -20 || true
    [ -n "$found" ] && printf '  kept: %s\n' $found
    return 1
}

failed=()
if [ "$which" = all ]; then
    for target in "${targets[@]}"; do run_target "$target" || failed+=("$target"); done
else
    run_target "$which" || failed+=("$which")
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets that failed: ${failed[*]}" >&2
    exit 1
fi
