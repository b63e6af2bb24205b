#!/usr/bin/env bash
# Builds the libFuzzer fuzzers (clang, address and undefined-behaviour
# sanitizers) and runs each for a bounded time, starting from its corpus in
# fuzz/corpus/. A crash, failed check, leak, hang (one input over 5 s) or
# memory blow-up (over 2048 MB) fails the script; the input that caused it is
# written to build/fuzz/findings/. New inputs the fuzzers find go to
# build/fuzz/work/, never into the committed corpus.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_FUZZER [FUZZER...]]
#   FUZZER is number_format, xml_reader or generation_run (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift $(( $# > 0 ? 1 : 0 ))
fuzzers=("$@")
if [ ${#fuzzers[@]} -eq 0 ]; then fuzzers=(number_format xml_reader generation_run); fi

bash scripts/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz
cmake --build --preset fuzz

failed=()
for fuzzer in "${fuzzers[@]}"; do
  work="build/fuzz/work/$fuzzer"
  findings="build/fuzz/findings"
  mkdir -p "$work" "$findings"
  dict=()
  if [ -f "fuzz/$fuzzer.dict" ]; then dict=(-dict="fuzz/$fuzzer.dict"); fi
  echo "== fuzzing $fuzzer for ${seconds}s"
  if ! "build/fuzz/fuzz/${fuzzer}_fuzzer" "$work" "fuzz/corpus/$fuzzer" "${dict[@]}" \
      -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$findings/$fuzzer-" </dev/null; then
    failed+=("$fuzzer")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (inputs in build/fuzz/findings/)" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
