"""First frame of the game against the SDL floor (bench/floor/sdl_floor.cpp), on the display
in $DISPLAY (a window manager should run there): the two programs are started alternately,
`rounds` times each; each reports its first frame (TIRLAN_TRACE_FIRST_FRAME) counted from
just before this script starts it, and is then killed.

    startup.py game floor rounds

Prints "game <ms> ...", "floor <ms> ..." (every run, in order) and "median <game> <floor>".
"""
import os
import re
import signal
import statistics
import subprocess
import sys
import time

game, floor, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])


def first_frame(exe):
    env = dict(os.environ, TIRLAN_TRACE_FIRST_FRAME="1")
    env["TIRLAN_TRACE_FIRST_FRAME_SINCE"] = "%.3f" % (time.clock_gettime(time.CLOCK_BOOTTIME) * 1000)
    proc = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    ms = None
    deadline = time.monotonic() + 10
    try:
        while time.monotonic() < deadline:
            line = proc.stderr.readline()
            if not line:
                break
            m = re.match(r"first frame (-?\d+) ms$", line.strip())
            if m:
                ms = int(m.group(1))
                break
    finally:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
    time.sleep(0.3)  # the window manager forgets the window before the next start
    return ms


runs = {"game": [], "floor": []}
for i in range(rounds):
    order = (("game", game), ("floor", floor)) if i % 2 == 0 else (("floor", floor), ("game", game))
    for name, exe in order:
        ms = first_frame(exe)
        if ms is not None:
            runs[name].append(ms)
for name in ("game", "floor"):
    print(name, *runs[name])
if runs["game"] and runs["floor"]:
    print("median", statistics.median(runs["game"]), statistics.median(runs["floor"]))
