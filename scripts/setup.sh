#!/usr/bin/env bash
# Installs what the project needs from Debian (only what is missing), then
# configures and builds it.
#   scripts/setup.sh                    the normal build in build/
#   scripts/setup.sh --demo             only what the demo runs (the target
#       lmv_demo: the wizard, the emulated handheld's library, the handheld
#       programs and the demo server), in build/ or $LMV_BUILD_DIR; the rest
#       of that build follows whenever the whole build runs
#   scripts/setup.sh --with-sanitizers  also the sanitizer build in build-san/:
#       clang with the address and undefined-behaviour sanitizers and the
#       fuzzers' coverage instrumentation, so that one build serves both the
#       sanitizer tests and the libFuzzer targets (scripts/fuzz.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
mode=${1:-}
case "$mode" in
  ""|--demo|--with-sanitizers) ;;
  *) echo "usage: $0 [--demo | --with-sanitizers]" >&2; exit 2 ;;
esac

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev python3 pkg-config curl
  libsqlite3-dev libexpat1-dev libtinyxml-dev libcurl4-openssl-dev
  libboost-dev libboost-iostreams-dev liblzma-dev qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev locales-all
  qt6-translations-l10n
  fonts-dejavu-core libgl-dev
  zlib1g-dev libfreetype-dev libfontconfig-dev libpng-dev
  xvfb x11vnc x11-utils openbox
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

# configure_and_build DIR [--target NAME] CMAKE_ARGUMENTS...
configure_and_build() {
  local dir=$1
  shift
  local targets=()
  if [ "${1:-}" = --target ]; then
    targets=(--target "$2")
    shift 2
  fi
  # Configure every time: it is quick, and it picks up folders added since.
  if [ -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" "$@" > /dev/null
  else
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
  local TIMEFORMAT="   $(basename "$dir"): %R s (CPU: user %U s, system %S s)"
  time cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

normal=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS=-O2 -DNDEBUG")
if [ "$mode" = --demo ]; then
  configure_and_build "${LMV_BUILD_DIR:-$root/build}" --target lmv_demo "${normal[@]}"
  exit 0
fi
configure_and_build "$root/build" "${normal[@]}"
if [ "$mode" = --with-sanitizers ]; then
  # -O1 without debug information: this build exists to run the tests and
  # the fuzzers.
  CC=clang CXX=clang++ configure_and_build "$root/build-san" -DLMV_SANITIZE=address,undefined -DLMV_FUZZ=ON \
    -DLMV_GUI=OFF -DLMV_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1
fi
