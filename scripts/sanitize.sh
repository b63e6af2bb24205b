#!/usr/bin/env bash
# Installs what the build needs, builds the debug preset (address and
# undefined-behaviour sanitizers; undefined behaviour is fatal) and runs the
# whole test suite on it, the fuzz corpus replays included. Then the thread
# sanitizer runs the tests of everything but the window, since a run works
# on two threads.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
# Leaks fail a test; halt_on_error keeps a sanitizer report from scrolling by.
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
  ctest --preset debug -j "$(nproc)"

cmake --preset tsan
cmake --build --preset tsan
# The conformance suite starts the batch command once per document, which the
# thread sanitizer makes slow; the other tests cover the same code.
TSAN_OPTIONS="halt_on_error=1:${TSAN_OPTIONS:-}" \
  ctest --preset tsan -j "$(nproc)" -E 'Conformance'
