#!/usr/bin/env python3
"""The real application under the test display loads broken and hostile preset files through its
"Load preset from file..." menu entry and file dialog, driven by real X input.

Files nested 40,000 deep, with a recursive or an external entity, ending inside a UTF-8 character,
50 MB large, or of another kind: the application keeps running and, when it quits, has saved the state
it had before. A good preset file loaded afterwards becomes the state. Exit 77 (skipped) without a
display or xdotool.
"""
import os
import shutil
import sys
import tempfile
import time

import apptest
from apptest import (AppProcess, fail, read_settings, skip_without_x, wait_for_window, window_geometry,
                    write_file, xdotool)

APP = sys.argv[1]


def saved_state(home):
    """The state the application saved at quit: (preset name, preset source, drive value)."""
    state = apptest.saved_state(read_settings(home))
    ui = state.find("UISTATE")
    drive = next(p.get("value") for p in state.iter("PARAM") if p.get("id") == "drive")
    return ui.get("presetName", ""), ui.get("presetSource", ""), float(drive)


def move_and_click(x, y, button="1"):
    # Away first: a "--sync" move to where the pointer already is waits for a motion that never comes.
    xdotool("mousemove", "0", "0")
    xdotool("mousemove", "--sync", str(x), str(y))
    time.sleep(0.2)
    xdotool("click", button)


class App(AppProcess):
    def __init__(self, home):
        super().__init__(APP, home)
        self.window = wait_for_window("^Vorrels$", 20)
        if self.window is None:
            fail("no Vorrels window within 20 s")
        time.sleep(1.0)
        x, y, width, height = window_geometry(self.window)
        self.border = (width - 1100) // 2
        self.title_bar = height - 680 - 2 * self.border

    def canvas_point(self, cx, cy):
        x, y, _, _ = window_geometry(self.window)
        return x + self.border + cx, y + self.border + self.title_bar + cy

    def load(self, path):
        # A right click on the preset name opens the preset menu; its third entry loads from a file.
        move_and_click(*self.canvas_point(260, 41), button="3")
        time.sleep(0.7)
        for key in ("Down", "Down", "Down", "Return"):
            xdotool("key", key)
            time.sleep(0.15)
        dialog = wait_for_window("^Load Vorrels preset$")
        if dialog is None:
            fail("no file dialog after the menu's load entry")
        # The dialog's file name box sits 62 px above its bottom edge.
        dx, dy, dw, dh = window_geometry(dialog)
        move_and_click(dx + dw // 2, dy + dh - 62)
        time.sleep(0.3)
        xdotool("type", "--delay", "5", path)
        xdotool("key", "Return")  # takes the typed path
        time.sleep(0.3)
        xdotool("key", "Return")  # opens it
        deadline = time.time() + 10
        while time.time() < deadline and xdotool("search", "--onlyvisible", "--name", "^Load Vorrels preset$"):
            time.sleep(0.1)
        time.sleep(0.5)
        if self.process.poll() is not None:
            fail("the application exited loading %s" % os.path.basename(path))

    def quit(self):
        x, y, width, _ = window_geometry(self.window)
        move_and_click(x + width - self.border - self.title_bar // 2, y + self.border + self.title_bar // 2)
        self.wait_quit("its close button")


def main():
    skip_without_x()

    home = tempfile.mkdtemp(prefix="vorrels-files-")
    files = os.path.join(home, "files")
    os.makedirs(files)
    bad = [
        write_file(files, "deep.xml", b"<PARAMS>" + b"<a>" * 40000 + b"</a>" * 40000 + b"</PARAMS>"),
        write_file(files, "entity.xml", b'<!DOCTYPE PARAMS [<!ENTITY a "X&a;">]><PARAMS v="&a;"/>'),
        write_file(files, "external.xml", b'<!DOCTYPE PARAMS [<!ENTITY f SYSTEM "/etc/hostname">]>'
                                     b'<PARAMS displayName="&f;"><PARAM id="drive" value="7"/></PARAMS>'),
        write_file(files, "cut.xml", b'<PARAMS displayName="Bass \xe2\x80'),
        write_file(files, "other.xml", b'<OTHER><PARAM id="drive" value="7"/></OTHER>'),
        write_file(files, "mark.xml", b"\xef\xbb\xbf"),
        write_file(files, "quote.xml", b'<PARAMS><PARAM id="drive" value="7"c"/>' + b"<a>" * 40000 + b"</a>" * 40000 + b"</PARAMS>"),
        write_file(files, "mixed.xml", b'<PARAMS>x<PARAM id="drive" value="7"/></PARAMS>'),
        write_file(files, "huge.xml", b"<PARAMS/>"),
    ]
    os.truncate(bad[-1], 50 * 1024 * 1024)
    good = write_file(files, "good.xml", b'<PARAMS displayName="Good one"><PARAM id="drive" value="7"/></PARAMS>')

    app = None
    try:
        app = App(home)
        app.quit()
        before = saved_state(home)

        app = App(home)
        for path in bad:
            app.load(path)
        app.quit()
        if saved_state(home) != before:
            fail("bad files changed the state: %r, was %r" % (saved_state(home), before))

        app = App(home)
        app.load(good)
        app.quit()
        app = None
        if saved_state(home) != ("Good one", "user:" + good, 7.0):
            fail("the good file did not load: %r" % (saved_state(home),))
        print("hostile preset files: refused, nothing changed; the good one loaded")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
