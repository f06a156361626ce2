#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test suite, then gives every fuzz
# target a short run over its seeds and the regression inputs (VELK_FUZZ_SECONDS each, 0: none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

fuzz_seconds=${VELK_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ]; then
    "$root/scripts/fuzz.sh" all "$fuzz_seconds"
fi
