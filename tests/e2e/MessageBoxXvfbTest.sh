#!/usr/bin/env bash
# End to end: a message the editor shows (a load of a file that does not
# exist) is drawn in its window as a notice with one OK button, which Enter
# closes; no helper process shows it. Killed with SIGKILL while the notice
# is shown, the editor leaves no process of its own behind (a desktop
# message box's helper stayed on the screen).
# Usage: MessageBoxXvfbTest.sh PYRE_BINARY
set -euo pipefail

if [[ "${1:-}" != --inside ]]; then
  pyre=$(realpath "$1")
  for tool in xvfb-run xdotool setsid pgrep; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --inside "$pyre" "$work"
fi

pyre=$2
work=$3
cd "$work"
unset SDL_VIDEODRIVER
log=$work/pyre.log

# A process group of its own: whatever the editor starts stays in it.
setsid "$pyre" --editor --windowed >"$log" 2>&1 &
pid=$!
cleanup() { kill -9 -- "-$pid" 2>/dev/null || true; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pyre output:"
  cat "$log"
  exit 1
}

window=$(timeout 60 xdotool search --sync --onlyvisible --name "Pyre 2005 Window" | head -n 1) ||
  fail "the editor window did not appear"
[[ $(ps -o pgid= -p "$pid" | tr -d ' ') == "$pid" ]] || fail "the editor does not lead its process group"

wait_for() {
  for _ in $(seq 1 600); do
    eval "$1" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
title() { xdotool getwindowname "$window" 2>/dev/null || true; }
asking() { [[ "$(title)" == *"asking: error"* ]]; }

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --sync --window "$window" 320 240
# The load box names demo.dem, which this folder lacks.
xdotool key ctrl+o
wait_for asking || fail "no message drawn for the refused load (title: $(title))"
[[ "$(title)" == *"demo.dem: file doesn't exist"* ]] || fail "the title does not name the file: $(title)"
[[ -z $(pgrep -P "$pid" || true) ]] || fail "a helper process shows the message: $(pgrep -a -P "$pid")"
xdotool key Return
wait_for '! asking' || fail "Enter did not close the message (title: $(title))"

xdotool key ctrl+o
wait_for asking || fail "no message drawn the second time (title: $(title))"
kill -9 "$pid"
for _ in $(seq 1 50); do
  [[ -z $(pgrep -g "$pid" || true) ]] && break
  sleep 0.1
done
left=$(pgrep -a -g "$pid" || true)
[[ -z $left ]] || fail "left behind by the killed editor: $left"
echo "PASS"
