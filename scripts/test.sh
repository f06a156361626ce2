#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test suite, runs the unit and gui
# suites again under the sanitizers, then replays every fuzz target's seeds and regression inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

# The unit and gui suites once more under AddressSanitizer and UndefinedBehaviorSanitizer, in
# a build directory of their own: a subscription or a widget outliving what it watches shows
# up here, not on a user's machine.
asan=${VELK_ASAN_BUILD_DIR:-$root/build-asan}
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS=$sanitize" "-DCMAKE_CXX_FLAGS=$sanitize" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build "$asan" --parallel --target velk_unit_suites velk_gui_suites
LSAN_OPTIONS=suppressions=$root/scripts/lsan-suppressions.txt \
    ctest --test-dir "$asan" -L 'unit|gui' --output-on-failure --parallel "$(nproc)" --timeout 600

# Every fuzz target replays its seeds and the regression inputs (VELK_FUZZ_SECONDS > 0 fuzzes
# each that long instead); a mutating run finds new faults at random, which is not a test.
"$root/scripts/fuzz.sh" all "${VELK_FUZZ_SECONDS:-0}"
