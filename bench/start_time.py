#!/usr/bin/env python3
"""Time from starting the real application to its window on the screen, by settings file.

Usage: start_time.py [--app PATH] [--bench PATH] [--runs N] [--only TEXT]
Needs a display (e.g. under xvfb-run) and xdotool. Each run starts the application with HOME set to a
fresh folder holding the case's file at ~/.config/Vorrels.settings (none for the first case) and waits
until a window named "Vorrels" is mapped. The settings files are the file-open benchmark's own cases
(VorrelsFileOpenBench write): a real file and the worst files within the limits. Prints the median of
the runs in ms per case (one run when it takes over 5 s).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WAIT_SECONDS = 120

parser = argparse.ArgumentParser()
parser.add_argument("--app", default=os.path.join(ROOT, "build/Vorrels_artefacts/Release/Standalone/Vorrels"))
parser.add_argument("--bench", default=os.path.join(ROOT, "build-bench/bench/VorrelsFileOpenBench"))
parser.add_argument("--runs", type=int, default=5)
parser.add_argument("--only", default="", help="only cases whose name holds this text")
args = parser.parse_args()

if not os.environ.get("DISPLAY"):
    sys.exit("needs a display: run it under xvfb-run -s '-screen 0 1920x1200x24'")


def start_ms(settings):
    """Milliseconds until the window is mapped, or None when it did not come within WAIT_SECONDS (or the
    application ended first)."""
    home = tempfile.mkdtemp(prefix="vorrels-start-")
    try:
        os.makedirs(os.path.join(home, ".config"))
        if settings is not None:
            shutil.copyfile(settings, os.path.join(home, ".config", "Vorrels.settings"))
        start = time.monotonic()
        app = subprocess.Popen([args.app], env=dict(os.environ, HOME=home),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Polled: xdotool's own --sync looks only every half second.
            while time.monotonic() - start < WAIT_SECONDS:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vorrels$"],
                                       capture_output=True)
                if found.returncode == 0:
                    return (time.monotonic() - start) * 1000.0
                if app.poll() is not None:
                    return None
                time.sleep(0.005)
            return None
        finally:
            app.kill()
            app.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


files = tempfile.mkdtemp(prefix="vorrels-start-cases-")
try:
    subprocess.run([args.bench, "write", files], check=True, stdout=subprocess.DEVNULL)
    written = sorted(f for f in os.listdir(files) if f != "real-file.settings")
    cases = [("no settings file", None), ("real file", os.path.join(files, "real-file.settings"))]
    cases += [(f[: -len(".settings")].replace("-", " "), os.path.join(files, f)) for f in written]

    print("%-48s %9s %12s" % ("settings file", "bytes", "ms to window"))
    for name, path in cases:
        if args.only and args.only not in name:
            continue
        size = os.path.getsize(path) if path else 0
        times = []
        for _ in range(args.runs):
            ms = start_ms(path)
            if ms is None:
                times = None
                break
            times.append(ms)
            if ms > 5000:
                break  # a slow case once is enough
        shown = "> %d s" % WAIT_SECONDS if times is None else "%.0f" % statistics.median(times)
        print("%-48s %9d %12s" % (name, size, shown), flush=True)
finally:
    shutil.rmtree(files, ignore_errors=True)
