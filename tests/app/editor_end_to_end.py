#!/usr/bin/env python3
"""The real application under the test display, driven by real X input.

Opens at 1100 x 680, Ctrl + scales it to 1375 x 850 and stores "displayScale" 1.25, the header's next
arrow loads the next factory preset, the close button quits, and a second start opens at the stored
scale with the wrapper's keys and the display scale both in the settings file; there a drag up from
the filter's stacked release and cutoff handles moves release and a drag sideways moves cutoff.
Exit 77 (skipped) without a display or xdotool.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

APP = sys.argv[1]
MANIFEST = sys.argv[2]
SHOTS = os.environ.get("VORRELS_E2E_SHOTS")  # optional folder for screenshots to look at

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20).stdout.strip()


def juce_base64_decode(text):
    """The wrapper stores its state as JUCE's own base64: "<size>.<6-bit groups, least significant first>"."""
    size, _, chars = text.partition(".")
    bits = 0
    for i, c in enumerate(chars):
        bits |= JUCE_BASE64.index(c) << (6 * i)
    return bits.to_bytes(int(size) + 8, "little")[: int(size)]


def read_settings(home):
    path = os.path.join(home, ".config", "Vorrels.settings")
    if not os.path.exists(path):
        return {}
    root = ET.parse(path).getroot()
    return {v.get("name"): v.get("val") for v in root.iter("VALUE")}


def saved_state(settings):
    block = juce_base64_decode(settings["filterState"])
    if block[:4] != b"VC2!":
        fail("the saved state is not a state block")
    length = int.from_bytes(block[4:8], "little")
    return ET.fromstring(block[8 : 8 + length].rstrip(b"\0").decode("utf-8"))


def saved_preset_name(settings):
    ui = saved_state(settings).find("UISTATE")
    return ui.get("presetName", "") if ui is not None else ""


def saved_value(settings, parameter_id):
    for param in saved_state(settings).iter("PARAM"):
        if param.get("id") == parameter_id:
            return float(param.get("value"))
    fail("the saved state has no %s" % parameter_id)


class App:
    def __init__(self, home):
        env = dict(os.environ, HOME=home)
        self.log = open(os.path.join(home, "app.log"), "w")
        self.process = subprocess.Popen([APP], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                fail("the application exited while starting")
            ids = xdotool("search", "--onlyvisible", "--name", "^Vorrels$").split()
            if ids:
                self.window = ids[-1]
                break
            time.sleep(0.1)
        if self.window is None:
            fail("no Vorrels window within 20 s")
        time.sleep(1.0)

    def geometry(self):
        out = xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=") for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_for_width(self, width, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.geometry()[2] == width:
                return self.geometry()
            time.sleep(0.1)
        fail("window width %d, expected %d" % (self.geometry()[2], width))

    def click(self, x, y):
        wx, wy, _, _ = self.geometry()
        xdotool("mousemove", "--sync", str(wx + x), str(wy + y))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.5)

    def drag(self, x, y, steps):
        """Press at logical-canvas pixel (x, y) (already scaled), move by each (dx, dy), release."""
        wx, wy, _, _ = self.geometry()
        xdotool("mousemove", "--sync", str(wx + x), str(wy + y))
        time.sleep(0.2)
        xdotool("mousedown", "1")
        for dx, dy in steps:
            time.sleep(0.05)
            xdotool("mousemove", "--sync", str(wx + x + dx), str(wy + y + dy))
        time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.3)

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
            subprocess.run(["/usr/bin/convert", "xwd:-", os.path.join(SHOTS, name + ".png")], input=xwd)

    def wait_exit(self, seconds=15):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the application did not quit after its close button")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def main():
    if not os.environ.get("DISPLAY") or shutil.which("xdotool") is None:
        print("no display or no xdotool: skipped")
        sys.exit(77)

    names = [p.get("displayName") for p in ET.parse(MANIFEST).getroot().iter("preset")]
    home = tempfile.mkdtemp(prefix="vorrels-e2e-")
    app = None
    try:
        app = App(home)
        # The window is the editor plus the wrapper's frame: a border all round and a title bar.
        _, _, width, height = app.geometry()
        border = (width - 1100) // 2
        title_bar = height - 680 - 2 * border
        if width != 1100 + 2 * border or not 0 <= border <= 10 or not 0 <= title_bar <= 60:
            fail("opened at %d x %d, which holds no 1100 x 680 editor" % (width, height))
        app.shot("1-opened")

        # The shortcut works before anything was clicked.
        xdotool("windowfocus", "--sync", app.window)
        time.sleep(0.5)  # a person's key press comes a moment after the window has the focus
        xdotool("key", "--clearmodifiers", "ctrl+plus")
        app.shot("1b-ctrl-plus")
        _, _, width, height = app.wait_for_width(1375 + 2 * border)
        if height != 850 + title_bar + 2 * border:
            fail("scaled height %d, expected %d" % (height, 850 + title_bar + 2 * border))
        if read_settings(home).get("displayScale") != "1.25":
            fail("settings file has displayScale %r" % read_settings(home).get("displayScale"))

        # The header's next arrow: logical (382, 32) on the canvas, at scale 1.25.
        app.click(border + round(382 * 1.25), border + title_bar + round(32 * 1.25))
        app.shot("2-next")

        # Closed as a user closes it: the title bar's close button at its right end.
        _, _, width, _ = app.geometry()
        app.click(width - border - title_bar // 2, border + title_bar // 2)
        app.wait_exit()

        settings = read_settings(home)
        for key in ("displayScale", "filterState", "windowX", "windowY"):
            if key not in settings:
                fail("settings file lacks %s after quitting: %s" % (key, sorted(settings)))
        if settings["displayScale"] != "1.25":
            fail("the wrapper's save lost displayScale: %r" % settings["displayScale"])
        name = saved_preset_name(settings)
        if name != names[1]:
            fail("after the next arrow the preset is %r, expected %r" % (name, names[1]))

        app = App(home)
        _, _, width, height = app.geometry()
        app.shot("3-restarted")
        if (width, height) != (1375 + 2 * border, 850 + title_bar + 2 * border):
            fail("restarted at %d x %d, expected %d x %d"
                 % (width, height, 1375 + 2 * border, 850 + title_bar + 2 * border))

        # In "init shape" the filter envelope's release handle lies under the cutoff handle (20 kHz, no
        # resonance), at logical (847.5, 483.5): a drag up moves release, a drag sideways moves cutoff.
        corner = (border + round(847.5 * 1.25), border + title_bar + round(483.5 * 1.25))
        app.drag(*corner, [(0, -2), (0, -6), (0, -20), (0, -40), (0, -60)])
        app.drag(*corner, [(-2, 0), (-6, 0), (-40, 0), (-120, 0), (-200, 0)])
        app.shot("4-stacked-handles")
        _, _, width, _ = app.geometry()
        app.click(width - border - title_bar // 2, border + title_bar // 2)
        app.wait_exit()
        settings = read_settings(home)
        if saved_value(settings, "filterRelease") <= 0.4:
            fail("a drag up from the stacked handles left release at %s" % saved_value(settings, "filterRelease"))
        if saved_value(settings, "filterCutoff") >= 15000.0:
            fail("a drag sideways from the stacked handles left cutoff at %s" % saved_value(settings, "filterCutoff"))
        print("end to end: scale, next preset, quit and restart, stacked filter handles as expected")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
