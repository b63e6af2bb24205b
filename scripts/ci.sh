#!/usr/bin/env bash
# The stages of CI. Each installs the Debian packages it needs with
# scripts/install-deps.sh and runs a workflow preset of CMakePresets.json
# (configure, build, test); tests run one per core.
#
# Usage: scripts/ci.sh STAGE
#   test      the release preset: everything built with warnings as errors,
#             then the whole test suite; the window's tests run on Qt's
#             offscreen platform, and the package test builds the Debian
#             packages from debian/ (without running the suite again), then
#             checks them with lintian, the autopkgtest, appstreamcli and
#             desktop-file-validate
#   sanitize  the debug preset (address and undefined-behaviour sanitizers;
#             a leak or undefined behaviour fails a test), the fuzz corpus
#             replays included, then the tsan preset on all but the window
#             and the conformance suite (which the thread sanitizer makes slow)
#   windows   the Windows programs cross-built with mingw-w64 (libxml2
#             and GoogleTest built from Debian's sources by
#             scripts/build-windows-deps.sh), their zip and installer
#             (build/windows/quorvane-VERSION-win64.zip and -setup.exe), and
#             their tests under Wine in the build's own Wine prefix
#   reference [CASES [SEED]]
#             the release batch command against the reference model in
#             ../shared/reference: CASES generated cases (default 1000) of
#             SEED (default a fixed one) must give the model's outcome,
#             report and files; failing cases are kept in
#             build/reference-fails/
#   fuzz [SECONDS [FUZZER...]]
#             the libFuzzer fuzzers (clang, address and undefined-behaviour
#             sanitizers), each for SECONDS (default 60) from its corpus in
#             fuzz/corpus/; FUZZER is number_format, xml_reader or
#             generation_run (default: all). A crash, failed check, leak, hang
#             (one input over 5 s) or memory blow-up (over 2048 MB) fails, the
#             input written to build/fuzz/findings/; new inputs go to
#             build/fuzz/work/, never into the committed corpus
#   all       test, reference, sanitize, windows, then fuzz 60: what
#             .ci/run runs
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

test_stage() {
  bash scripts/install-deps.sh test package
  cmake --workflow --preset release
}

sanitize_stage() {
  bash scripts/install-deps.sh
  cmake --workflow --preset debug
  cmake --workflow --preset tsan
}

reference_stage() {
  local cases="${1:-1000}" seed="${2:-20261218}"
  local model=../shared/reference/difftest.py
  if [ ! -f "$model" ]; then
    echo "ci.sh reference: no reference model at $model" >&2
    return 1
  fi
  bash scripts/install-deps.sh example python3
  cmake --preset release
  cmake --build --preset release --target quorvane-cli
  rm -rf build/reference-fails
  python3 "$model" --cli "bash $PWD/scripts/reference-cli.sh $PWD/build/release/src/cli/quorvane-cli" \
    --cases "$cases" --seed "$seed" --jobs "$(nproc)" --keep build/reference-fails
}

windows_stage() {
  bash scripts/install-deps.sh windows
  bash scripts/build-windows-deps.sh
  # The prefix is made once, before tests start programs in it side by side.
  mkdir -p build/windows
  (source scripts/wine-env.sh && make_build_prefix build/windows)
  cmake --workflow --preset windows
  ls build/windows/quorvane-*-win64*
}

fuzz_stage() {
  local seconds="${1:-60}" fuzzers failed=() fuzzer work findings dict
  shift $(( $# > 0 ? 1 : 0 ))
  fuzzers=("$@")
  if [ ${#fuzzers[@]} -eq 0 ]; then fuzzers=(number_format xml_reader generation_run); fi
  bash scripts/install-deps.sh example clang libclang-rt-14-dev
  cmake --workflow --preset fuzz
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
    echo "ci.sh fuzz: failed: ${failed[*]} (inputs in build/fuzz/findings/)" >&2
    return 1
  fi
  echo "ci.sh fuzz: no findings"
}

stage="${1:-}"
shift $(( $# > 0 ? 1 : 0 ))
case "$stage" in
  test) test_stage ;;
  sanitize) sanitize_stage ;;
  reference) reference_stage "$@" ;;
  windows) windows_stage ;;
  fuzz) fuzz_stage "$@" ;;
  all)
    test_stage
    reference_stage
    sanitize_stage
    windows_stage
    fuzz_stage 60
    ;;
  *)
    echo "usage: scripts/ci.sh test | reference [CASES [SEED]] | sanitize | windows |" \
      "fuzz [SECONDS [FUZZER...]] | all" >&2
    exit 2
    ;;
esac
