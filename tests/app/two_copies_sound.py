#!/usr/bin/env python3
"""Two copies of the real application on a settings file that holds no sound yet (a first start): the
copy that steps to the next factory preset quits first, the copy that never changed its sound quits
later, and the file keeps the stepped preset. (The standalone wrapper writes the sound at every quit,
changed or not.)

Both run under the test display, the second moved aside; the first gets a real click on the header's
next arrow. Fails without a display, xdotool or xwd (test.sh gives them all).
"""
import os
import shutil
import signal
import sys
import tempfile

from apptest import (AppProcess, VorrelsApp, WindowImage, fail, properties, read_settings, saved_state,
                     settings_path, require_x, value, wait_until, window_geometry, xdotool)

APP = sys.argv[1]
NEXT_ARROW = (382, 32)  # the header's next arrow on the canvas
PRESET_NAME = (160, 8, 190, 44)  # the preset's number and name in the header: x, y, w, h
SEED = properties(value("displayScale", "1.0") + value("shouldMuteInput", "1"))


def name_shown(window):
    """The pixels of the preset's name in the header of window, a copy at scale 1.0."""
    wx, wy, width, height = window_geometry(window)
    border = (width - 1100) // 2
    title_bar = height - 680 - 2 * border
    return WindowImage(window).region(border + PRESET_NAME[0], border + title_bar + PRESET_NAME[1], *PRESET_NAME[2:])


def preset_name(home):
    settings = read_settings(home)
    if "filterState" not in settings:
        return None
    return saved_state(settings).find("UISTATE").get("presetName")


def main():
    require_x()
    home = tempfile.mkdtemp(prefix="vorrels-two-copies-")
    first = second = None
    try:
        os.makedirs(os.path.dirname(settings_path(home)))
        with open(settings_path(home), "wb") as f:
            f.write(SEED)

        # The pointer off both windows: a name under it is drawn hovered in one copy and not in the other
        # (the test before may have left it where the first copy opens).
        xdotool("mousemove", "0", "0")  # ("--sync" would wait for ever where it is there already)
        first = VorrelsApp(APP, home)
        # The name the first copy shows once its editor has drawn; the second copy shows the same once
        # its own has (it started with the same sound).
        start_name = wait_until(lambda: (lambda shown: shown if len(set(shown)) > 1 else None)(name_shown(first.window)),
                                30, "the first copy's header did not draw")
        second = AppProcess(APP, home)
        other = second.wait_for("Vorrels", 60)
        if other is None:
            fail("no window of the second copy")
        xdotool("windowmove", "--sync", other, "600", "500")
        wait_until(lambda: window_geometry(other)[:2] == (600, 500), 10, "the second copy's window did not move")
        wait_until(lambda: name_shown(other) == start_name, 30, "the second copy's header did not draw")

        first.click(*NEXT_ARROW)
        wait_until(lambda: name_shown(first.window) != start_name, 20, "the next arrow did not step the preset")
        first.process.send_signal(signal.SIGTERM)
        first.wait_quit("SIGTERM")
        stepped = preset_name(home)
        if stepped is None:
            fail("the first copy's quit saved no sound")

        second.process.send_signal(signal.SIGTERM)
        second.wait_quit("SIGTERM")
        kept = preset_name(home)
        if kept != stepped:
            fail("the copy that never changed its sound wrote it over the other's: %r, expected %r" % (kept, stepped))
        print("the file keeps %r, the preset the first copy stepped to" % kept)
    finally:
        for app in (first, second):
            if app is not None:
                app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
