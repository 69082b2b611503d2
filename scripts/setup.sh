#!/usr/bin/env bash
# Installs what the project needs from Debian (only what is missing), then
# configures and builds it.
#   scripts/setup.sh                    the normal build in build/
#   scripts/setup.sh --with-sanitizers  also the sanitizer build in build-san/:
#       clang with the address and undefined-behaviour sanitizers and the
#       fuzzers' coverage instrumentation, so that one build serves both the
#       sanitizer tests and the libFuzzer targets (scripts/fuzz.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev python3 pkg-config curl
  libsqlite3-dev libexpat1-dev libtinyxml-dev libcurl4-openssl-dev
  libboost-dev libboost-iostreams-dev liblzma-dev qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev locales-all
  qt6-translations-l10n
  fonts-dejavu-core libgl-dev
  zlib1g-dev libfreetype-dev libfontconfig-dev
  xvfb x11vnc x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

configure_and_build() {
  local dir=$1
  shift
  # Configure every time: it is quick, and it picks up folders added since.
  if [ -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" "$@" > /dev/null
  else
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
  local TIMEFORMAT="   $(basename "$dir"): %R s (CPU: user %U s, system %S s)"
  time cmake --build "$dir" -j "$jobs"
}

configure_and_build "$root/build" -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS=-O2 -DNDEBUG"
if [ "${1:-}" = --with-sanitizers ]; then
  # -O1 without debug information: this build exists to run the tests and
  # the fuzzers.
  CC=clang CXX=clang++ configure_and_build "$root/build-san" -DLMV_SANITIZE=address,undefined -DLMV_FUZZ=ON \
    -DLMV_GUI=OFF -DLMV_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1
fi
