#!/usr/bin/env python3
"""Idle cost of the real application: CPU time over 10 s with no sound, read from /proc.

Usage: idle_cpu.py <path to the Vorrels application>   (needs a display, e.g. under xvfb-run, and xdotool)
Prints percent of one core for the synth page at scales 1.0 and 1.5, and with the browser and the
settings panel open, and the wake-ups per second (voluntary context switches of all its threads): the
percentage grows with the machine's load, the wake-ups hardly do. The screen must hold the window at 150 % (1658 x 1054 and a title bar, so at
least 1920 x 1200): a window opened at another scale than asked ends the run with a message instead
of measuring the wrong thing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

APP = sys.argv[1]
SECONDS = float(os.environ.get("IDLE_SECONDS", "10"))
TICKS = os.sysconf("SC_CLK_TCK")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20).stdout.strip()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def wakeups(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def measure(scale, click=None):
    home = tempfile.mkdtemp(prefix="vorrels-idle-")
    os.makedirs(os.path.join(home, ".config"))
    with open(os.path.join(home, ".config", "Vorrels.settings"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                '  <VALUE name="displayScale" val="%s"/>\n</PROPERTIES>\n' % scale)
    process = subprocess.Popen([APP], env=dict(os.environ, HOME=home),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        for _ in range(200):
            ids = xdotool("search", "--onlyvisible", "--name", "^Vorrels$").split()
            if ids:
                window = ids[-1]
                break
            time.sleep(0.1)
        if window is None:
            raise SystemExit("no window")
        time.sleep(2.0)
        out = xdotool("getwindowgeometry", "--shell", window)
        g = dict(line.split("=") for line in out.splitlines() if "=" in line)
        # The frame adds a few pixels around the editor's 1100 x 680 at the scale.
        if abs(int(g["WIDTH"]) - round(1100 * scale)) > 16:
            raise SystemExit("the window is %s px wide, not at scale %g: use a larger screen" % (g["WIDTH"], scale))
        if click is not None:
            title_bar = int(g["HEIGHT"]) - round(680 * scale)
            xdotool("mousemove", "--sync", str(int(g["X"]) + round(click[0] * scale)),
                    str(int(g["Y"]) + title_bar + round(click[1] * scale)))
            xdotool("click", "1")
            xdotool("mousemove", "--sync", "0", "0")
            time.sleep(1.0)
        start, woken = cpu_seconds(process.pid), wakeups(process.pid)
        time.sleep(SECONDS)
        return (100.0 * (cpu_seconds(process.pid) - start) / SECONDS,
                (wakeups(process.pid) - woken) / SECONDS)
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


cases = [
    ("synth page, scale 1.0", 1.0, None),
    ("synth page, scale 1.5", 1.5, None),
    ("preset browser, scale 1.0", 1.0, (452, 32)),
    ("settings panel, scale 1.0", 1.0, (1070, 32)),
]
print("%-28s %s" % ("idle for %g s" % SECONDS, "% of one core   wake-ups/s"))
for label, scale, click in cases:
    print("%-28s %5.2f %16.0f" % ((label,) + measure(scale, click)))
