#!/usr/bin/env bash
# End to end: starts `pyre --editor --windowed` on a private Xvfb display and
# drives it with real X events (xdotool): opens the Groups page, creates a
# group, saves the demo through the File panel under a typed name, checks the
# saved file, then leaves through File > Exit and checks the exit code.
# Usage: EditorXvfbTest.sh PYRE_BINARY
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  pyre=$(realpath "$1")
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # -a: a display number nobody else uses.
  # -noreset: the server stays up between its clients (xdotool comes and goes).
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --inside "$pyre" "$work"
fi

pyre=$2
work=$3
cd "$work"
# A real window on the Xvfb display, whatever the test environment asks for.
unset SDL_VIDEODRIVER
log=$work/pyre.log

"$pyre" --editor --windowed >"$log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pyre output:"
  cat "$log"
  exit 1
}

window=$(timeout 60 xdotool search --sync --onlyvisible --name "Pyre 2005 Window" | head -n 1) ||
  fail "the editor window did not appear"

# The window is 640x480 and the fitted 4:3 area fills it: a placement
# (left, right, top, bottom) is clicked at its middle in pixels. X delivers
# the events in order, so a step waits only where the next one depends on
# what the editor did: for its response in the title, a file or its exit.
click() {
  local x y
  x=$(awk -v l="$1" -v r="$2" 'BEGIN { printf "%d", (l + r) / 2 * 640 }')
  y=$(awk -v t="$3" -v b="$4" 'BEGIN { printf "%d", (t + b) / 2 * 480 }')
  xdotool mousemove --sync --window "$window" "$x" "$y"
  xdotool click 1
}

# Waits up to 60 s for a condition (a shell command); false if it never held.
wait_for() {
  for _ in $(seq 1 600); do
    eval "$1" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
title() { xdotool getwindowname "$window" 2>/dev/null || true; }
marked() { [[ "$(title)" == \** ]]; }

# Ready: the editor answers a first key (Ctrl+S writes demo.dem) before the
# clicks that follow.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --sync --window "$window" 320 240
xdotool key ctrl+s
wait_for "[[ -s demo.dem ]]" || fail "the editor did not answer Ctrl+S (title: $(title))"

click 0.1 0.2 0.025 0.05                 # Groups tab
click 0 0.1 0.45 0.475                   # Create Group ("MyGroup")
wait_for marked || fail "creating a group made no unsaved change (title: $(title))"
click 0 0.1 0 0.025                      # File tab
click 0.12 0.245 0.1216667 0.1516667     # the save-name box
xdotool key --delay 20 --repeat 8 BackSpace # "demo.dem" is 8 characters
xdotool type --delay 20 "saved.dem"
click 0.005 0.12 0.1216667 0.1516667     # Save Demo

wait_for "[[ -s saved.dem ]]" || fail "saved.dem was not written (files: $(ls))"
wait_for "! marked" || fail "the title still shows unsaved changes after the save: $(title)"
grep -q "MyGroup" saved.dem || fail "saved.dem holds no group \"MyGroup\""

click 0 0.1 0 0.025                      # File tab
click 0.005 0.12 0.2116667 0.2416667     # Exit: saved, so nothing is asked
wait_for "! kill -0 $pid 2>/dev/null" || fail "the editor did not exit (title: $(title))"
code=0
wait "$pid" || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
trap - EXIT
echo "PASS: group created, saved.dem written through the File panel, exit 0"
