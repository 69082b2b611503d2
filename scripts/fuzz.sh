#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a
# bounded time on its corpus.
#   scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
build="$root/build-fuzz"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DLMV_GUI=OFF -DLMV_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target lmv_agent_fpak_fuzzer

# New inputs go to a scratch folder (the corpus in the source tree is not
# changed); crashing inputs are kept in build-fuzz/artifacts/.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/agent/fuzz/corpus/* "$work/"
mkdir -p "$build/artifacts"
echo "== fuzzing the .fpak reader for ${seconds}s"
"$build/agent/lmv_agent_fpak_fuzzer" -max_total_time="$seconds" -rss_limit_mb=1024 \
  -artifact_prefix="$build/artifacts/" "$work"
