#!/usr/bin/env bash
# Runs every benchmark program of the normal build once in smoke mode
# (LMV_BENCH_SMOKE=1: each benchmark's smallest size, one round, no timing
# goal) to prove that each still works, side by side, one per core. The
# programs are those the build lists in build/bench/benchmarks.txt, so a new
# benchmark is run without a change here. A program fails when it exits
# non-zero: a benchmark reported an error or a mismatch against its
# reference, it crashed, or it ran longer than LMV_BENCH_SMOKE_TIMEOUT
# seconds (default 300). Prints one line a program; a failure's log follows
# its line.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/side_by_side.sh
source "$root/scripts/side_by_side.sh"
build=${LMV_BUILD_DIR:-$root/build}
list="$build/bench/benchmarks.txt"
limit=${LMV_BENCH_SMOKE_TIMEOUT:-300}

if [ ! -f "$list" ]; then
  echo "bench smoke: no $list; configure $build with -DLMV_BENCHMARKS=ON (scripts/setup.sh)" >&2
  exit 1
fi
mapfile -t programs < <(grep -v '^$' "$list")
if [ "${#programs[@]}" -eq 0 ]; then
  echo "bench smoke: $list lists no benchmark" >&2
  exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One program: its log in $logs, one line (with the log's end when it failed).
run_one() {
  local program=$1 name log start result=0 tenths
  name=$(basename "$program")
  log="$logs/$name.log"
  start=${EPOCHREALTIME/./}
  if [ ! -x "$program" ]; then
    echo "not built" > "$log"
    result=1
  else
    LMV_BENCH_SMOKE=1 timeout "$limit" "$program" --benchmark_min_time=0.000001 --benchmark_repetitions=1 \
      --benchmark_color=false > "$log" 2>&1 || result=$?
    if [ "$result" -eq 124 ]; then
      echo "timed out after $limit s" >> "$log"
    fi
  fi
  tenths=$(((${EPOCHREALTIME/./} - start) / 100000))
  if [ "$result" -eq 0 ]; then
    printf 'bench smoke: %-24s passed %4d.%d s\n' "$name" $((tenths / 10)) $((tenths % 10))
  else
    printf 'bench smoke: %-24s FAILED %4d.%d s (exit %d)\n%s\n' "$name" $((tenths / 10)) $((tenths % 10)) \
      "$result" "$(tail -40 "$log")"
    return 1
  fi
}

echo "== bench smoke: ${#programs[@]} programs, $(nproc) at a time"
side_by_side run_one "${programs[@]}"
