# Sourced by the scripts that drive the window on a virtual X display.

# Waits up to ten seconds for a shown window captioned exactly $1 and prints
# its id; fails when none appears.
wait_for_window() {
  local id
  for _ in $(seq 200); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  echo "no window '$1' appeared" >&2
  return 1
}
