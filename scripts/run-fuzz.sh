#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a few seconds on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${LS_FUZZ_SECONDS:-5}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" >"build/fuzz/$name.log" 2>&1 \
    || { echo "fuzz target $name failed:"; tail -n 40 "build/fuzz/$name.log"; exit 1; }
  echo "fuzzed $name for ${seconds}s: $(grep -c . "$corpus"/* 2>/dev/null | wc -l) corpus entries"
  rm -rf "$corpus"
done
