#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a few seconds on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${LS_FUZZ_SECONDS:-5}
mkdir -p build
log=build/fuzz-build.log

# A clang without libFuzzer's runtime (or a foreign clang first on the PATH) counts as no clang.
probe=$(mktemp -d)
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >"$probe/out.txt" 2>&1; then
  echo "fuzzing skipped: $(command -v clang++) cannot build a libFuzzer target here:"
  tail -n 5 "$probe/out.txt"
  rm -rf "$probe"
  exit 0
fi
rm -rf "$probe"

build_failed() {
  echo "fuzz build failed ($1); the end of $log:"
  tail -n 60 "$log"
  echo "disk: $(df -h . | tail -n 1)"
  echo "memory: $(free -m 2>/dev/null | sed -n 2p)"
  exit 1
}
cmake --preset fuzz >"$log" 2>&1 || build_failed "configure"
cmake --build --preset fuzz -j "$(nproc)" >>"$log" 2>&1 || build_failed "compile"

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
