#!/usr/bin/env bash
# The scale benchmark: for each N, a seeded synthetic case (an export of N
# control points, a .DAT and a .DIS file), and on the same files, taking
# turns REPEAT times, each after `sync`:
#   - the expat floor: expat alone parsing the export once
#     (quorvane-expat-count) plus copying the .DAT and the .DIS file;
#   - the libxml2 floor: libxml2's SAX2 push parser parsing the export once
#     in 64 KiB blocks, counting elements and attributes, no tree
#     (quorvane-libxml2-count), plus the same copy;
#   - the batch command;
#   - with PREVIOUS set, that batch command binary too (an earlier design,
#     built elsewhere), after checking whether it writes the same bytes.
# Each shows its wall time and CPU time (user + system: the machine may be
# shared, and CPU time shows the work whatever else runs), each the best of
# its turns, and its peak memory (the largest of its turns) against the
# three inputs' size; beside them the two ratios a run is judged by: its
# wall time against the expat floor's and its CPU time against the libxml2
# floor's. Both floors add each turn's one timed copy, so that they differ
# in their parsing alone.
#
# With --crafted, it compares instead, for each N, the run on that case with
# the run on a case of the same size whose identifiers were crafted to share
# the top bits of the unseeded hash earlier versions used (see make_case.cc):
# seeding the hash must keep the crafted case within twice the time.
#
# With --windows, it compares instead, for each N, the Linux batch command
# with the cross-built quorvane-cli.exe under Wine on the same case (the Wine
# server kept running, as make_build_prefix in scripts/wine-env.sh leaves
# it), after checking that both write the same bytes; Wine's start-up alone
# (`--version`) is timed too. The Windows build must be within 1.5 times the
# Linux one.
#
# Usage: bench/run-benchmark.sh [N ...]      (default: 10000 100000 1000000)
#        bench/run-benchmark.sh --crafted [N ...]   (default: 40000 400000)
#        bench/run-benchmark.sh --windows [N ...]   (default: 100000)
# Environment: REPEAT (default 5), SEED (default 20261216),
#              CASES (where cases are kept; default build/bench-cases),
#              PREVIOUS (an earlier batch command binary to time beside this
#              one; scale benchmark only), JOBS (build jobs; default 6).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=scale
if [ "${1:-}" = --crafted ] || [ "${1:-}" = --windows ]; then mode=${1#--}; shift; fi
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  case $mode in
    crafted) sizes=(40000 400000) ;;
    windows) sizes=(100000) ;;
    *) sizes=(10000 100000 1000000) ;;
  esac
fi
repeat="${REPEAT:-5}"
seed="${SEED:-20261216}"
cases="${CASES:-build/bench-cases}"
previous="${PREVIOUS:-}"
jobs="${JOBS:-6}"
if [ -n "$previous" ]; then
  if [ "$mode" != scale ]; then echo "PREVIOUS is for the scale benchmark only" >&2; exit 2; fi
  if [ ! -x "$previous" ]; then echo "PREVIOUS=$previous: not an executable file" >&2; exit 2; fi
  previous=$(realpath "$previous")
fi

bash scripts/install-deps.sh bench bc >&2
cmake --preset bench >&2
cmake --build --preset bench -j "$jobs" --target quorvane-cli quorvane-make-case \
  quorvane-time-command quorvane-expat-count quorvane-libxml2-count >&2
bin=build/bench

# One timed run of a command after its writes' predecessors are flushed:
# prints "wall cpu rss_kib" (seconds, seconds, KiB).
timed() {
  sync
  "$bin/bench/quorvane-time-command" "$work/time" "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
  cat "$work/time"
}

# Best wall time of `repeat` runs of a command, in seconds; its peak resident
# set size (the largest of the runs, in KiB) goes to the file named by $peak.
best_of() {
  local best="" wall cpu rss max_rss=0
  "$@" >/dev/null  # untimed, so that every timed run finds the same caches
  for _ in $(seq "$repeat"); do
    read -r wall cpu rss < <(timed "$@")
    if [ "$rss" -gt "$max_rss" ]; then max_rss=$rss; fi
    if [ -z "$best" ] || [ "$(echo "$wall < $best" | bc -l)" -eq 1 ]; then best=$wall; fi
  done
  echo "$max_rss" >"$peak"
  echo "$best"
}

# Copies two files; a command of its own, since quorvane-time-command cannot
# run a shell function.
copy_both=(sh -c 'cat "$1" >"$3" && cat "$2" >"$4"' copy_both)

# Makes the case in folder $1 of $2 control points (extra arguments go to
# quorvane-make-case), once.
make_case() {
  local dir=$1 n=$2
  shift 2
  mkdir -p "$dir"
  if [ ! -f "$dir/export.xml" ]; then "$bin/bench/quorvane-make-case" "$n" "$seed" "$dir" "$@"; fi
}

# The best time of the batch command on the case in folder $1.
time_run() {
  best_of "$bin/src/cli/quorvane-cli" "$1/export.xml" "$1/in.dat" "$1/new.dat" "$1/in.dis" \
    "$1/new.dis"
}

if [ "$mode" = crafted ]; then
  echo "| N | random s | crafted s | crafted/random |"
  echo "|--:|--:|--:|--:|"
  for n in "${sizes[@]}"; do
    work="$cases/$n"
    peak="$work/peak"
    make_case "$work" "$n"
    make_case "$cases/crafted-$n" "$n" crafted
    random_time=$(time_run "$work")
    crafted_time=$(time_run "$cases/crafted-$n")
    printf '| %s | %.3f | %.3f | %.2f |\n' "$n" "$random_time" "$crafted_time" \
      "$(echo "$crafted_time / $random_time" | bc -l)"
  done
  exit 0
fi

if [ "$mode" = windows ]; then
  bash scripts/install-deps.sh windows >&2
  bash scripts/build-windows-deps.sh >&2
  cmake --preset windows >&2
  cmake --build --preset windows -j "$jobs" --target quorvane-cli >&2
  source scripts/wine-env.sh
  make_build_prefix build/windows >&2
  # Wine's loader itself, as a user would start it, without the tests' wrapper.
  wine_cli=("$wine" build/windows/src/cli/quorvane-cli.exe)
  echo "| N | Linux s | Wine s | Wine/Linux | Wine start-up s | (Wine - start-up)/Linux |"
  echo "|--:|--:|--:|--:|--:|--:|"
  for n in "${sizes[@]}"; do
    work="$cases/$n"
    peak="$work/peak"
    make_case "$work" "$n"
    for build in linux windows; do
      mkdir -p "$work/$build"
      command=("$bin/src/cli/quorvane-cli")
      if [ "$build" = windows ]; then command=("${wine_cli[@]}"); fi
      "${command[@]}" "$work/export.xml" "$work/in.dat" "$work/$build/new.dat" "$work/in.dis" \
        "$work/$build/new.dis" >"$work/$build/report.txt"
    done
    # The reports differ in their line ends alone: LF after every line on Linux.
    diff -r -x report.txt "$work/linux" "$work/windows" >&2
    tr -d '\r' < "$work/windows/report.txt" | sed '$a\' | cmp - "$work/linux/report.txt" >&2
    linux_time=$(time_run "$work")
    wine_time=$(best_of "${wine_cli[@]}" "$work/export.xml" "$work/in.dat" "$work/new.dat" \
      "$work/in.dis" "$work/new.dis")
    start_time=$(best_of "${wine_cli[@]}" --version)
    printf '| %s | %.3f | %.3f | %.2f | %.3f | %.2f |\n' "$n" "$linux_time" "$wine_time" \
      "$(echo "$wine_time / $linux_time" | bc -l)" "$start_time" \
      "$(echo "($wine_time - $start_time) / $linux_time" | bc -l)"
  done
  echo "New files and reports of both builds: identical at every N."
  exit 0
fi

# $1 / $2 to two places, or "-" when $2 is too small to measure.
ratio() { if [ "$(echo "$2 == 0" | bc -l)" -eq 1 ]; then echo -; else printf '%.2f' "$(echo "$1 / $2" | bc -l)"; fi; }

# The smaller of $1 (empty for none yet) and $2.
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }

# What is compared, in the order of each turn.
programs=("expat floor" "libxml2 floor" "batch command")
if [ -n "$previous" ]; then programs+=(previous); fi

# Best wall and CPU time and peak resident set size (KiB) of each program at
# the current N, over its turns so far.
declare -A best_wall best_cpu peak_rss
# Keeps one turn's figures of program $1: wall $2, CPU $3, peak $4.
record() {
  if [ $# -ne 4 ]; then exit 1; fi  # a timed turn failed and said why
  best_wall[$1]=$(min "${best_wall[$1]:-}" "$2")
  best_cpu[$1]=$(min "${best_cpu[$1]:-}" "$3")
  if [ "$4" -gt "${peak_rss[$1]:-0}" ]; then peak_rss[$1]=$4; fi
}

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//' || echo unknown)
echo "Machine: $cpu, $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo) GiB; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC'); REPEAT=$repeat"
echo "Batch command: $bin/src/cli/quorvane-cli${previous:+; previous: $previous}"
echo
printf '| %9s | %8s | %-13s | %8s | %8s | %8s | %10s | %18s | %19s |\n' \
  N "input MB" program "wall s" "CPU s" "peak MB" peak/input "wall / expat floor" "CPU / libxml2 floor"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ----------: ---------: --------------- ---------: \
  ---------: ---------: -----------: -------------------: --------------------:
previous_n=""
declare -A previous_cpu
growth=()
mismatches=()
for n in "${sizes[@]}"; do
  work="$cases/$n"
  make_case "$work" "$n"
  mkdir -p "$work/previous"
  run=("$bin/src/cli/quorvane-cli" "$work/export.xml" "$work/in.dat" "$work/new.dat" "$work/in.dis"
       "$work/new.dis")
  previous_run=("$previous" "$work/export.xml" "$work/in.dat" "$work/previous/new.dat"
                "$work/in.dis" "$work/previous/new.dis")
  expat_parse=("$bin/bench/quorvane-expat-count" "$work/export.xml")
  libxml2_parse=("$bin/bench/quorvane-libxml2-count" "$work/export.xml")
  copy=("${copy_both[@]}" "$work/in.dat" "$work/in.dis" "$work/copy.dat" "$work/copy.dis")

  # Each once untimed, so that every timed turn finds the same caches.
  "${expat_parse[@]}" >/dev/null
  "${libxml2_parse[@]}" >/dev/null
  "${copy[@]}"
  "${run[@]}" >"$work/report.txt"
  if [ -n "$previous" ]; then
    "${previous_run[@]}" >"$work/previous/report.txt"
    for file in new.dat new.dis report.txt; do
      if ! cmp -s "$work/$file" "$work/previous/$file"; then mismatches+=("$file at N $n"); fi
    done
  fi

  best_wall=() best_cpu=() peak_rss=()
  for _ in $(seq "$repeat"); do
    # All take turns, so that each meets the same load.
    read -r expat_wall expat_cpu expat_rss < <(timed "${expat_parse[@]}")
    read -r copy_wall copy_cpu copy_rss < <(timed "${copy[@]}")
    read -r libxml2_wall libxml2_cpu libxml2_rss < <(timed "${libxml2_parse[@]}")
    record "expat floor" "$(echo "$expat_wall + $copy_wall" | bc -l)" \
      "$(echo "$expat_cpu + $copy_cpu" | bc -l)" "$((expat_rss > copy_rss ? expat_rss : copy_rss))"
    record "libxml2 floor" "$(echo "$libxml2_wall + $copy_wall" | bc -l)" \
      "$(echo "$libxml2_cpu + $copy_cpu" | bc -l)" \
      "$((libxml2_rss > copy_rss ? libxml2_rss : copy_rss))"
    record "batch command" $(timed "${run[@]}")
    if [ -n "$previous" ]; then record previous $(timed "${previous_run[@]}"); fi
  done

  input_bytes=$(($(stat -c %s "$work/export.xml") + $(stat -c %s "$work/in.dat") + \
    $(stat -c %s "$work/in.dis")))
  for program in "${programs[@]}"; do
    printf '| %9s | %8.1f | %-13s | %8.3f | %8.3f | %8.1f | %10.2f | %18s | %19s |\n' \
      "$n" "$(echo "$input_bytes / 1000000" | bc -l)" "$program" "${best_wall[$program]}" \
      "${best_cpu[$program]}" "$(echo "${peak_rss[$program]} * 1024 / 1000000" | bc -l)" \
      "$(echo "${peak_rss[$program]} * 1024 / $input_bytes" | bc -l)" \
      "$(ratio "${best_wall[$program]}" "${best_wall["expat floor"]}")" \
      "$(ratio "${best_cpu[$program]}" "${best_cpu["libxml2 floor"]}")"
  done

  for program in "batch command" ${previous:+previous}; do
    if [ -n "$previous_n" ]; then
      growth+=("$(printf '%s: N %s to %s (x%s): CPU time x%s' "$program" "$previous_n" "$n" \
        "$((n / previous_n))" "$(ratio "${best_cpu[$program]}" "${previous_cpu[$program]}")")")
    fi
    previous_cpu[$program]=${best_cpu[$program]}
  done
  previous_n=$n
done
echo
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
for line in "${growth[@]}"; do echo "$line"; done
if [ -n "$previous" ]; then
  if [ ${#mismatches[@]} -eq 0 ]; then
    echo "New files and reports of both batch commands: identical at every N."
  else
    echo "The previous batch command wrote other bytes: ${mismatches[*]}."
  fi
fi
