#!/usr/bin/env bash
# Sets everything up, builds, and runs every test:
#   the normal build and a smoke run of every benchmark in it, the address
#   and undefined-behaviour sanitizer build (which also holds the fuzz
#   targets), the thread-sanitizer build of the tests labelled "threads",
#   and a bounded run of every fuzz target.
# Each stage prints its wall-clock and CPU time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
status=0
TIMEFORMAT='   took %R s (CPU: user %U s, system %S s)'

echo "== set-up and builds (normal, sanitizers)"
time "$root/scripts/setup.sh" --with-sanitizers

echo "== tests (normal build)"
time { ctest --test-dir "$root/build" -j "$jobs" --output-on-failure || status=1; }

echo "== benchmarks (smoke run, normal build)"
time { "$root/scripts/bench_smoke.sh" || status=1; }

echo "== tests (address and undefined-behaviour sanitizers)"
time { ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-san" -j "$jobs" --output-on-failure || status=1; }

echo "== tests (thread sanitizer, threading tests only)"
tsan="$root/build-tsan"
time {
  if [ -f "$tsan/build.ninja" ]; then
    cmake -S "$root" -B "$tsan" > /dev/null
  else
    cmake -S "$root" -B "$tsan" -G Ninja -DLMV_SANITIZE=thread -DLMV_GUI=OFF -DLMV_BENCHMARKS=OFF \
      -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 > /dev/null
  fi
  threaded=$(ctest --test-dir "$tsan" -N -L threads | sed -n 's/^ *Test *#[0-9]*: //p')
  # shellcheck disable=SC2086
  cmake --build "$tsan" -j "$jobs" --target $threaded
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$tsan" -j "$jobs" -L threads --output-on-failure || status=1
}

echo "== fuzzing"
time { LMV_FUZZ_SECONDS="${LMV_FUZZ_SECONDS:-10}" "$root/scripts/fuzz.sh" || status=1; }

exit $status
