#!/usr/bin/env bash
# Whole-process figures of the real executable under Xvfb with a window manager (openbox, as
# on a desktop), measured from outside, once on an 800 x 600 screen and once on a
# 1920 x 1080 one (the canvas letterboxed):
#   - the first frame against the floor: the game and bench/floor/sdl_floor (a minimal SDL
#     program showing the same window) started alternately, 9 times each; each reports its
#     first present (TIRLAN_TRACE_FIRST_FRAME) counted from just before it was started; the
#     budget is on the difference of the medians;
#   - idle CPU (the scheduler's run time of the game's threads, /proc/<pid>/task/*/schedstat)
#     over IDLE_SECONDS on each still screen:
#     the start screen (its caret blinks), a puzzle with the mouse still, the results screen;
#   - CPU during the first 16 s of the spoken instruction (not skipped; utime + stime from
#     /proc/<pid>/stat, which keeps the time of threads that end meanwhile);
#   - resident memory (VmRSS) on each screen, and the peak (VmHWM) just before Alt+F4, and
#     that Alt+F4 ends the program.
#
#   bench/process.sh path/to/tirlan path/to/sdl_floor [results-file]
#
# Writes one line per figure, "name|value|budget|PASS, FAIL or INFO", to results-file
# (default: standard output). Exits 2 when it cannot measure at all (no Xvfb, no executable).
# Screens are reached with real X input (xdotool): a name typed, Enter, then the instruction
# plays; Esc skips the rest of it; the results screen is reached by solving the three puzzles
# from screenshots (bench/solve_puzzle.py), and is reported as not reached when that fails.
set -uo pipefail
exe=${1:?usage: process.sh path/to/tirlan path/to/sdl_floor [results-file]}
floor=${2:?usage: process.sh path/to/tirlan path/to/sdl_floor [results-file]}
out=${3:-/dev/stdout}
here=$(cd "$(dirname "$0")" && pwd)
idle_seconds=${IDLE_SECONDS:-10}
instruction_seconds=16
settle_seconds=2
rounds=${STARTUP_ROUNDS:-9}
python=/usr/bin/python3
[ -x "$python" ] || python=python3

for tool in Xvfb xdotool xwd openbox; do
  command -v "$tool" > /dev/null || { echo "needs $tool (scripts/install-deps)" >&2; exit 2; }
done
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }
[ -x "$floor" ] || { echo "no executable at $floor" >&2; exit 2; }

work=$(mktemp -d /tmp/tirlan-process-XXXXXX)
xvfb=
wm=
game=
cleanup() {
  # Whatever was measured is reported, also when a measurement had to stop early.
  [ -f "$work/figures" ] && cat "$work/figures" > "$out"
  [ -n "$game" ] && kill "$game" 2> /dev/null
  [ -n "$wm" ] && kill "$wm" 2> /dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

: > "$work/figures"
figure() { echo "$1|$2|$3|$4" >> "$work/figures"; }
# "PASS" when the number $1 satisfies "$2 $3" (an awk comparison), else "FAIL".
verdict() { awk -v v="$1" -v b="$3" "BEGIN { print (v $2 b) ? \"PASS\" : \"FAIL\" }"; }

# Starts Xvfb with a screen of $1 (WIDTHxHEIGHT) on a free display and openbox on it; sets
# DISPLAY. False when the server does not come up within 30 s.
start_display() {
  : > "$work/display"
  Xvfb -displayfd 9 -screen 0 "$1x24" -nolisten tcp 9> "$work/display" 2> "$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -n 1 "$work/display")
  for _ in $(seq 100); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
  xdotool getmouselocation > /dev/null 2>&1 || { echo "Xvfb did not start" >&2; return 1; }
  openbox > "$work/openbox.log" 2>&1 &
  wm=$!
  # openbox announces itself on the root window once it manages the screen.
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break; sleep 0.1; done
}
stop_display() {
  kill "$wm" "$xvfb" 2> /dev/null
  wait "$wm" "$xvfb" 2> /dev/null
  wm=
  xvfb=
}
# A private data folder: the run writes its results file there, not in the user's.
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME"

# Starts the game (stderr to $work/stderr) and waits for its window; sets $game and $window.
start_game() {
  "$@" "$exe" > /dev/null 2> "$work/stderr" &
  game=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '00734' 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ]
}

# Ends the game with Alt+F4; true when it is gone within 10 s.
close_game() {
  xdotool windowfocus --sync "$window" > /dev/null 2>&1
  xdotool key alt+F4 > /dev/null 2>&1
  for _ in $(seq 100); do kill -0 "$game" 2> /dev/null || break; sleep 0.1; done
  if kill -0 "$game" 2> /dev/null; then
    kill "$game" 2> /dev/null
    wait "$game" 2> /dev/null
    game=
    return 1
  fi
  wait "$game" 2> /dev/null
  game=
  return 0
}

hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat" 2> /dev/null; }
# CPU share in percent of one core over $1 seconds.
cpu_over() {
  local before after
  before=$(ticks)
  sleep "$1"
  after=$(ticks)
  [ -n "$before" ] && [ -n "$after" ] || { echo "n/a"; return; }
  awk -v t=$((after - before)) -v hz="$hz" -v s="$1" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
# Processor time of the game's live threads in nanoseconds (the scheduler's own count, exact
# where the clock ticks of /proc/<pid>/stat only sample: 10 ms each, 0.1 % of a core over 10 s).
runtime_ns() { cat /proc/"$game"/task/*/schedstat 2> /dev/null | awk '{ s += $1 } END { if (NR) printf "%.0f\n", s }'; }
# CPU share in percent of one core over $1 seconds of a still screen, from runtime_ns (its
# threads live throughout; a thread that ends meanwhile would take its time with it).
idle_cpu_over() {
  local before after
  before=$(runtime_ns)
  sleep "$1"
  after=$(runtime_ns)
  [ -n "$before" ] && [ -n "$after" ] || { echo "n/a"; return; }
  awk -v d=$((after - before)) -v s="$1" 'BEGIN { printf "%.2f", 100 * d / 1e9 / s }'
}
# idle_figure screen budget: idle CPU on a still screen, in percent of one core.
idle_figure() {
  local percent
  sleep "$settle_seconds"
  percent=$(idle_cpu_over "$idle_seconds")
  if [ -z "$percent" ] || [ "$percent" = n/a ]; then
    figure "idle CPU, $1" "n/a" "<= $2 %" FAIL
  else
    figure "idle CPU, $1" "$percent %" "<= $2 %" "$(verdict "$percent" "<=" "$2")"
  fi
}
# rss_figure screen [budget]: resident memory now.
rss_figure() {
  local kb mb
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$game/status" 2> /dev/null)
  if [ -z "$kb" ]; then
    figure "resident memory, $1" "n/a" "${2:+<= $2 MB}" "$([ -n "${2:-}" ] && echo FAIL || echo INFO)"
    return
  fi
  mb=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
  if [ -n "${2:-}" ]; then
    figure "resident memory, $1" "$mb MB" "<= $2 MB" "$(verdict "$mb" "<=" "$2")"
  else
    figure "resident memory, $1" "$mb MB" "-" INFO
  fi
}

# measure WIDTHxHEIGHT label: every figure on one screen size.
measure() {
  local size=$1 at=$2 line percent peak_kb peak_mb
  if ! start_display "$size"; then
    figure "whole-process figures ($at)" "the X server did not start" "-" FAIL
    stop_display
    return
  fi

  # ---- first frame against the floor ----
  line=$("$python" "$here/startup.py" "$exe" "$floor" "$rounds" 2> "$work/startup.log" | tee "$work/startup.txt" | sed -n 's/^median //p')
  if [ -n "$line" ]; then
    read -r game_ms floor_ms <<< "$line"
    figure "first frame, game ($at; median of $rounds: $(sed -n 's/^game //p' "$work/startup.txt") ms)" "$game_ms ms" "-" INFO
    figure "first frame, SDL floor ($at; median of $rounds: $(sed -n 's/^floor //p' "$work/startup.txt") ms)" "$floor_ms ms" "-" INFO
    above=$(awk -v g="$game_ms" -v f="$floor_ms" 'BEGIN { print g - f }')
    figure "first frame above the floor ($at)" "$above ms" "<= 25 ms" "$(verdict "$above" "<=" 25)"
  else
    figure "first frame above the floor ($at)" "n/a: $(tail -n 1 "$work/startup.log")" "<= 25 ms" FAIL
  fi

  # ---- one run through the screens ----
  if ! start_game; then
    figure "screens run ($at)" "the window did not appear" "-" FAIL
    stop_display
    return
  fi
  xdotool windowfocus --sync "$window" > /dev/null 2>&1
  xdotool mousemove 0 0 > /dev/null 2>&1
  idle_figure "start screen ($at)" 0.2
  rss_figure "start screen ($at)" 30
  xdotool type --delay 60 "Bench" > /dev/null 2>&1
  xdotool key Return > /dev/null 2>&1
  # The instruction runs now.
  percent=$(cpu_over "$instruction_seconds")
  figure "CPU, first ${instruction_seconds} s of the instruction ($at)" "$percent %" "<= 3 %" \
    "$([ "$percent" = n/a ] && echo FAIL || verdict "$percent" "<=" 3)"
  rss_figure "instruction ($at)"
  xdotool key Escape > /dev/null 2>&1
  sleep 1
  xdotool mousemove 0 0 > /dev/null 2>&1
  idle_figure "puzzle, mouse still ($at)" 0.1
  rss_figure "puzzle ($at)"

  if command -v /usr/bin/python3 > /dev/null && /usr/bin/python3 -c 'import numpy, PIL' 2> /dev/null; then
    if /usr/bin/python3 "$here/solve_puzzle.py" "$window" "$here/../data" > "$work/solver.log" 2>&1; then
      sleep 6 # the praise plays, then the results screen comes
      xdotool mousemove 0 0 > /dev/null 2>&1
      idle_figure "results screen ($at)" 0.1
      rss_figure "results screen ($at)"
    else
      figure "idle CPU, results screen ($at)" "not reached: $(tail -n 1 "$work/solver.log")" "<= 0.1 %" FAIL
    fi
  else
    figure "idle CPU, results screen ($at)" "not measured (needs python3-numpy python3-pil)" "<= 0.1 %" FAIL
  fi

  peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$game/status" 2> /dev/null)
  if [ -n "$peak_kb" ]; then
    peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
    figure "peak resident memory, whole run (VmHWM, $at)" "$peak_mb MB" "<= 45 MB" "$(verdict "$peak_mb" "<=" 45)"
  else
    figure "peak resident memory, whole run (VmHWM, $at)" "n/a" "<= 45 MB" FAIL
  fi
  if close_game; then
    figure "Alt+F4 ends the program ($at)" "yes" "ends" PASS
  else
    figure "Alt+F4 ends the program ($at)" "no (killed)" "ends" FAIL
  fi
  stop_display
}

measure 800x600 "800x600"
measure 1920x1080 "1920x1080 letterboxed"
