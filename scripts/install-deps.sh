#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and non-interactive: asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libvalijson-dev libcpp-httplib-dev zlib1g-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl
  libgdcm-dev libdcmtk-dev dcm2niix
  qt6-base-dev qt6-base-private-dev
  libdcmtk-dev dcmtk libgdcm-dev libopenjp2-7-dev dcm2niix python3-pydicom
  libvtk9-dev libqt6opengl6-dev xvfb libgl1-mesa-dri
  # real readers of what we write, in tests
  libreoffice-writer-nogui poppler-utils zip unzip python3-gi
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
