# Sourced by the scripts that drive the window on a virtual X display.

# Waits up to WAIT_SECONDS (default ten) seconds for a shown window captioned
# exactly $1 and prints its id; fails when none appears.
wait_for_window() {
  local id
  for _ in $(seq $(( ${WAIT_SECONDS:-10} * 20 ))); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  echo "no window '$1' appeared" >&2
  return 1
}

# Waits up to ten seconds for the process $1 to end, as a program should when
# its last box closes; fails, saying so, when it goes on.
wait_for_end() {
  for _ in $(seq 200); do
    if ! kill -0 "$1" 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "the program did not end when its box closed" >&2
  return 1
}

# Starts the command $2... as a first start of the window, saves a picture
# of the window as $1 once it is painted, and ends the program.
picture_of_first_start() {
  local output="$1" pid window
  shift
  "$@" &
  pid=$!
  window="$(wait_for_window "Quorvane v1.0")"
  xdotool windowfocus --sync "$window"
  sleep 1  # let it finish painting
  import -window "$window" "$output"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# Pictures of a run that the window starts with Enter on its focused Generate
# button: the window $1 seconds in, saved as $2, and the report box at the
# end (waited for up to WAIT_SECONDS), saved as $3; then closes the box.
capture_run() {
  local window
  window="$(press_generate)"
  sleep "$1"
  import -window "$window" "$2"
  picture_of_report_box "$3"
}

# Waits for the window to start and presses Enter on its focused Generate
# button; prints the window's id.
press_generate() {
  local window
  window="$(wait_for_window "Quorvane v1.0")"
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key Return
  echo "$window"
}

# Waits for the report box (up to WAIT_SECONDS), saves a picture of it as $1
# once it is painted, and closes it.
picture_of_report_box() {
  local box
  box="$(wait_for_window "QuorvaneFinal2")"
  sleep 0.5
  import -window "$box" "$1"
  xdotool windowfocus --sync "$box"
  xdotool key Return
}
