#!/usr/bin/env bash
# The scale benchmark: for each N, a seeded synthetic case (an export of N
# control points, a .DAT and a .DIS file), the batch command's wall time and
# CPU time (user + system: the machine may be shared, and CPU time shows the
# work whatever else runs), peak memory against the three inputs' size, and
# the floor measured on the same files side by side: expat alone parsing the
# export once plus copying the .DAT and the .DIS file. The floor and the run
# take turns REPEAT times; each figure is the best of its turns.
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
#              CASES (where cases are kept; default build/bench-cases).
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

bash scripts/install-deps.sh time bc >&2
cmake --preset bench >&2
cmake --build --preset bench --target quorvane-cli quorvane-make-case quorvane-expat-count >&2
bin=build/bench

now() { date +%s.%N; }

# One timed run of a command after its writes' predecessors are flushed:
# prints "wall cpu rss_kib".
timed() {
  sync
  local start end
  start=$(now)
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null
  end=$(now)
  read -r user system rss <"$work/time"
  echo "$(echo "$end - $start" | bc -l) $(echo "$user + $system" | bc -l) $rss"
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

# Copies two files; a command of its own, since /usr/bin/time cannot run a
# shell function.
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
  cmake --build --preset windows --target quorvane-cli >&2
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

# The smaller of $1 (empty for none yet) and $2.
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }

# The batch command's line for the case in folder $1.
run_command() {
  echo "$bin/src/cli/quorvane-cli" "$1/export.xml" "$1/in.dat" "$1/new.dat" "$1/in.dis" "$1/new.dis"
}

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//' || echo unknown)
echo "Machine: $cpu, $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo) GiB; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u +%Y-%m-%d)"
echo
printf '| %9s | %8s | %8s | %8s | %8s | %8s | %9s | %9s | %8s | %11s |\n' \
  N "input MB" "run s" "floor s" "wall x" "run CPU s" "floor CPU s" "CPU x" "peak MB" "peak/input"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ----------: ---------: ---------: ---------: \
  ---------: ---------: ----------: ----------: ---------: ------------:
previous_n="" previous_cpu=""
growth=()
for n in "${sizes[@]}"; do
  work="$cases/$n"
  make_case "$work" "$n"
  read -r -a run < <(run_command "$work")
  "${run[@]}" >/dev/null  # untimed, so that every timed run finds the same caches
  best_run="" best_run_cpu="" best_floor="" best_floor_cpu="" max_rss=0
  for _ in $(seq "$repeat"); do
    # The floor and the run take turns, so that both meet the same load.
    read -r parse_wall parse_cpu _ < <(timed "$bin/bench/quorvane-expat-count" "$work/export.xml")
    read -r copy_wall copy_cpu _ < <(timed "${copy_both[@]}" "$work/in.dat" "$work/in.dis" \
      "$work/copy.dat" "$work/copy.dis")
    read -r run_wall run_cpu rss < <(timed "${run[@]}")
    floor_wall=$(echo "$parse_wall + $copy_wall" | bc -l)
    floor_cpu=$(echo "$parse_cpu + $copy_cpu" | bc -l)
    best_run=$(min "$best_run" "$run_wall") best_run_cpu=$(min "$best_run_cpu" "$run_cpu")
    best_floor=$(min "$best_floor" "$floor_wall") best_floor_cpu=$(min "$best_floor_cpu" "$floor_cpu")
    if [ "$rss" -gt "$max_rss" ]; then max_rss=$rss; fi
  done
  input_bytes=$(($(stat -c %s "$work/export.xml") + $(stat -c %s "$work/in.dat") + \
    $(stat -c %s "$work/in.dis")))
  printf '| %9s | %8.1f | %8.3f | %8.3f | %8.2f | %8.3f | %9.3f | %9.2f | %8.1f | %11.2f |\n' \
    "$n" "$(echo "$input_bytes / 1000000" | bc -l)" "$best_run" "$best_floor" \
    "$(echo "$best_run / $best_floor" | bc -l)" "$best_run_cpu" "$best_floor_cpu" \
    "$(echo "$best_run_cpu / $best_floor_cpu" | bc -l)" "$(echo "$max_rss * 1024 / 1000000" | bc -l)" \
    "$(echo "$max_rss * 1024 / $input_bytes" | bc -l)"
  if [ -n "$previous_n" ]; then
    growth+=("$(printf 'N %s to %s (x%s): CPU time x%.2f' "$previous_n" "$n" \
      "$((n / previous_n))" "$(echo "$best_run_cpu / $previous_cpu" | bc -l)")")
  fi
  previous_n=$n previous_cpu=$best_run_cpu
done
echo
for line in "${growth[@]}"; do echo "$line"; done
