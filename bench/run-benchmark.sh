#!/usr/bin/env bash
# The scale benchmark: for each N, a seeded synthetic case (an export of N
# control points, a .DAT and a .DIS file), the batch command's wall time,
# throughput and peak memory, and the floor measured on the same files in the
# same run: expat alone parsing the export once plus copying the .DAT and the
# .DIS file. Each time is the best of REPEAT runs. Before timing, a cross-check
# shows that the run and the generators called on their own write the same
# bytes.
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
cmake --build --preset bench --target quorvane-cli quorvane-make-case quorvane-expat-count \
  quorvane-crosscheck >&2
bin=build/bench

now() { date +%s.%N; }

# Best wall time of `repeat` runs of a command, in seconds; its peak resident
# set size (the largest of the runs, in KiB) goes to the file named by $peak.
best_of() {
  local best="" start end elapsed rss max_rss=0
  # One untimed run first, so that every timed one finds the same caches.
  sync
  "$@" >/dev/null
  for _ in $(seq "$repeat"); do
    # Earlier runs' writes are flushed first, so that none is timed.
    sync
    start=$(now)
    /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
    end=$(now)
    elapsed=$(echo "$end - $start" | bc -l)
    rss=$(tail -n 1 "$work/rss")
    if [ "$rss" -gt "$max_rss" ]; then max_rss=$rss; fi
    if [ -z "$best" ] || [ "$(echo "$elapsed < $best" | bc -l)" -eq 1 ]; then best=$elapsed; fi
  done
  echo "$max_rss" >"$peak"
  echo "$best"
}

# Copies two files; a command of its own, since /usr/bin/time cannot run a
# shell function.
copy_both=(sh -c 'cat "$1" >"$3" && cat "$2" >"$4"' copy_both)

# Makes the case in folder $1 of $2 control points (extra arguments go to
# quorvane-make-case), once, and checks it with the generators alone.
make_case() {
  local dir=$1 n=$2
  shift 2
  if [ ! -f "$dir/export.xml" ]; then "$bin/bench/quorvane-make-case" "$n" "$seed" "$dir" "$@"; fi
  "$bin/bench/quorvane-crosscheck" "$dir/export.xml" "$dir/in.dat" "$dir/in.dis" "$dir/check" \
    >/dev/null
  rm -rf "$dir/check"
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
    diff -r "$work/linux" "$work/windows" >&2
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

# The same run with fsync made a no-op, to show what putting the new files on
# the disk costs.
without_sync="$bin/without_sync.so"
cc -shared -fPIC -O2 -o "$without_sync" bench/without_sync.c
time_run_without_sync() {
  best_of env LD_PRELOAD="$PWD/$without_sync" "$bin/src/cli/quorvane-cli" "$1/export.xml" \
    "$1/in.dat" "$1/new.dat" "$1/in.dis" "$1/new.dis"
}

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//' || echo unknown)
echo "Machine: $cpu, $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo) GiB; $(date -u +%Y-%m-%d)"
echo
printf '| %9s | %9s | %8s | %8s | %8s | %10s | %8s | %8s | %9s | %9s |\n' \
  N "input MB" "run s" "no-sync s" "floor s" "run/floor" "MB/s" "peak MB" "export MB" "peak/export"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ----------: ----------: ---------: ---------: \
  ---------: -----------: ---------: ---------: ----------: ----------:
previous_n="" previous_time=""
growth=()
for n in "${sizes[@]}"; do
  work="$cases/$n"
  peak="$work/peak"
  make_case "$work" "$n"

  parse=$(best_of "$bin/bench/quorvane-expat-count" "$work/export.xml")
  copy=$(best_of "${copy_both[@]}" "$work/in.dat" "$work/in.dis" "$work/copy.dat" "$work/copy.dis")
  run=$(time_run "$work")
  run_rss=$(cat "$peak")
  run_without_sync=$(time_run_without_sync "$work")

  export_bytes=$(stat -c %s "$work/export.xml")
  input_bytes=$((export_bytes + $(stat -c %s "$work/in.dat") + $(stat -c %s "$work/in.dis")))
  floor=$(echo "$parse + $copy" | bc -l)
  printf '| %9s | %9.1f | %8.3f | %8.3f | %8.3f | %10.2f | %8.1f | %8.1f | %9.1f | %9.2f |\n' \
    "$n" "$(echo "$input_bytes / 1000000" | bc -l)" "$run" "$run_without_sync" "$floor" \
    "$(echo "$run / $floor" | bc -l)" "$(echo "$input_bytes / 1000000 / $run" | bc -l)" \
    "$(echo "$run_rss * 1024 / 1000000" | bc -l)" "$(echo "$export_bytes / 1000000" | bc -l)" \
    "$(echo "$run_rss * 1024 / $export_bytes" | bc -l)"
  if [ -n "$previous_n" ]; then
    growth+=("$(printf 'N %s to %s (x%s): time x%.2f' "$previous_n" "$n" \
      "$((n / previous_n))" "$(echo "$run / $previous_time" | bc -l)")")
  fi
  previous_n=$n previous_time=$run
done
echo
for line in "${growth[@]}"; do echo "$line"; done
echo "Outputs of the run and of the generators alone: identical at every N."
