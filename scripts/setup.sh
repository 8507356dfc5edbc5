#!/usr/bin/env bash
# Installs everything Tovrask needs to build, test and run its demo on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libfftw3-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-numpy python3-pywt python3-scipy
  python3-dev python3-pybind11 python3-pytest python3-distributed python3-venv python3-wheel
  sox libsox-fmt-all
  sonic-pi-samples
  ardour
  lv2-dev lilv-utils serdi sordi ffmpeg
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
