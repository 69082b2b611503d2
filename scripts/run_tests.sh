#!/usr/bin/env bash
# Sets everything up, builds the normal and the sanitizer build, and runs every test.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --with-sanitizers

jobs=$(nproc)
status=0
echo "== tests (normal build)"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure || status=1
echo "== tests (address and undefined-behaviour sanitizers)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure || status=1
exit $status
