#!/usr/bin/env bash
# Runs each libFuzzer target of the sanitizer build (build-san/, made by
# scripts/setup.sh --with-sanitizers: clang, address and undefined-behaviour
# sanitizers, coverage instrumentation) for a bounded time, building only
# what is missing; the targets run side by side, one per core.
#   LMV_FUZZ_SECONDS  seconds per target (default 20)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/side_by_side.sh
source "$root/scripts/side_by_side.sh"
seconds=${LMV_FUZZ_SECONDS:-20}
build="$root/build-san"

if [ ! -f "$build/build.ninja" ]; then
  echo "fuzz: no sanitizer build in $build; run scripts/setup.sh --with-sanitizers first" >&2
  exit 1
fi
# Only the fuzzers and what they need.
targets=$(ninja -C "$build" -t targets all | sed -n 's#^fuzzers/\([^:]*\): .*#\1#p' | sort -u)
if [ -z "$targets" ]; then
  echo "fuzz: no fuzz targets"
  exit 0
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets

# One target: its own corpus folder, its log beside it; one summary line
# (with the log's end when it failed).
run_one() {
  local t=$1 corpus_dir
  local seeds=()
  corpus_dir=$(mktemp -d)
  if [ -f "$build/fuzzers/$t.corpus" ]; then
    seeds=("$(cat "$build/fuzzers/$t.corpus")")
  fi
  local result=0
  if ! ASAN_OPTIONS=detect_leaks=1 "$build/fuzzers/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus_dir" "${seeds[@]}" > "$build/fuzzers/$t.log" 2>&1; then
    printf 'fuzz: %s FAILED\n%s\n' "$t" "$(tail -40 "$build/fuzzers/$t.log")"
    result=1
  else
    echo "fuzz: $t passed ($(grep -c '^#' "$build/fuzzers/$t.log" || true) status lines)"
  fi
  rm -rf "$corpus_dir"
  return $result
}

# A fuzzer uses one core: as many run at once as there are cores.
echo "== fuzz each target for ${seconds}s, $(nproc) at a time"
# shellcheck disable=SC2086
side_by_side run_one $targets
