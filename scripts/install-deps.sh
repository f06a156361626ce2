#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and non-interactive: asks apt only for what is missing.
set -euo pipefail

packages=(
  # build and test tools
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  nlohmann-json3-dev libvalijson-dev libcpp-httplib-dev zlib1g-dev libssl-dev openssl
  qt6-base-dev qt6-base-private-dev qt6-svg-dev
  libdcmtk-dev dcmtk libgdcm-dev libopenjp2-7-dev libvtk9-dev libqt6opengl6-dev
  # the sans-serif the window's font list falls back to ("Poppins" is not packaged)
  fonts-noto-core
  # an X server for the OpenGL views in tests
  xvfb xauth libgl1-mesa-dri
  # typing, clicking and screenshots as a person would, in the demo and the end-to-end tests;
  # the loopback of their private network namespace
  xdotool imagemagick iproute2
  # real readers of what we write, and real files nobody on this project wrote, in tests
  libreoffice-writer-nogui poppler-utils zip unzip python3-gi python3-pydicom
  # the real PACS behind the gateway in integration tests
  orthanc orthanc-dicomweb orthanc-gdcm
  # reference tools the benchmarks measure against
  dcm2niix curl
  # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
