#!/usr/bin/env python3
"""The real application under the test display saves and loads state files through its window's
"Options" menu ("Save current state...", "Load a saved state...") and file dialog, by real X input.

A state file that is 50 GB (sparse), of another kind or with a hostile XML block (those of
tests/support/hostile_xml.txt the application is tried with) is refused and told in a message; the
application keeps running and keeps its sound. A block our reader takes though JUCE's parser would hang
on it loads, as does a good state file, and a saved one is the state the application has. The menu's
other entries still open the audio settings and reset to the default. Fails without a display or
xdotool (test.sh gives both).
"""
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET

import apptest
from apptest import (OPTIONS_MENU, VorrelsApp, choose_menu_entry, fail, hostile_texts, move_and_click, open_menu,
                     read_settings, require_x, state_block, wait_until, window_geometry, write_file, xdotool)

APP = sys.argv[1]
LOAD_TITLE = "Load a saved state"
SAVE_TITLE = "Save current state"
REFUSED_TITLE = "State not loaded"


def preset_and_drive(state):
    """(preset name, drive value) of a state's root element."""
    drive = next(p.get("value") for p in state.iter("PARAM") if p.get("id") == "drive")
    return state.find("UISTATE").get("presetName", ""), float(drive)


def saved_state(home):
    """The state the application saved in its settings file at quit."""
    return preset_and_drive(apptest.saved_state(read_settings(home)))


def file_state(path):
    """The state in a state file: the same block the settings file keeps."""
    with open(path, "rb") as f:
        block = f.read()
    if block[:4] != b"VC2!":
        fail("the saved state file is not a state block")
    length = int.from_bytes(block[4:8], "little")
    return preset_and_drive(ET.fromstring(block[8 : 8 + length].rstrip(b"\0").decode("utf-8")))


def state_file(xml):
    return state_block(xml.encode("utf-8"))


class App(VorrelsApp):
    def __init__(self, home):
        super().__init__(APP, home)

    def wait_for(self, title, seconds=60):
        return super().wait_for(title, seconds)

    def options(self, entry_downs):
        """Opens the title bar's "Options" menu with a click and clicks its entry that many places down
        (1 to 4; drawn at 100 %)."""
        def click():
            x, y, _, _ = window_geometry(self.window)
            xdotool("windowraise", self.window)
            move_and_click(x + 30, y + 14)
        menu, opened = open_menu(click, "the \"Options\" button")
        choose_menu_entry(menu, opened, entry_downs - 1, OPTIONS_MENU, what="the \"Options\" menu")

    def choose(self, title, path):
        dialog = self.dialog(title)
        # The dialog's file name box sits 62 px above its bottom edge.
        dx, dy, dw, dh = window_geometry(dialog)
        move_and_click(dx + dw // 2, dy + dh - 62)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "5", path)
        xdotool("key", "Return")  # takes the typed path
        xdotool("key", "Return")  # opens or saves it
        wait_until(lambda: not self.windows(title), 10, "the \"%s\" dialog did not close" % title)

    def load(self, path):
        self.options(3)
        self.choose(LOAD_TITLE, path)

    def save(self, path):
        self.options(2)
        self.choose(SAVE_TITLE, path)

    def expect_refusal(self, name):
        alert = self.wait_for(REFUSED_TITLE, 60)
        if alert is None:
            fail("loading %s was not refused in a message" % name)
        self.close_message(alert, REFUSED_TITLE)

    def expect_no_refusal(self, name):
        if self.wait_for(REFUSED_TITLE, 1.0) is not None:
            fail("%s was refused" % name)
        if self.process.poll() is not None:
            fail("the application exited loading %s" % name)


def main():
    require_x()

    home = tempfile.mkdtemp(prefix="vorrels-state-")
    files = os.path.join(home, "files")
    os.makedirs(files)
    good_xml = '<PARAMS><PARAM id="drive" value="7"/><UISTATE presetName="From a state file"/></PARAMS>'
    huge = write_file(files, "huge.state", state_file(good_xml))
    os.truncate(huge, 50 << 30)
    bad = [("50 GB", huge), ("another kind", write_file(files, "magic.state", b"XXXX" + state_file(good_xml)[4:]))]
    bad += [(row.name, write_file(files, "%02d.state" % i, state_block(row.text)))
            for i, row in enumerate(hostile_texts(refused=True))]
    # Well-formed, and JUCE's parser hangs on them: our reader takes them.
    taken = [(row.name, write_file(files, "taken%02d.state" % i, state_block(row.text)))
             for i, row in enumerate(hostile_texts(refused=False))]
    good = write_file(files, "good.state", state_file(good_xml))
    saved = os.path.join(files, "saved.state")

    app = None
    try:
        app = App(home)
        app.close()
        before = saved_state(home)

        app = App(home)
        for name, path in bad:
            app.load(path)
            app.expect_refusal(name)
        app.close()
        if saved_state(home) != before:
            fail("bad files changed the state: %r, was %r" % (saved_state(home), before))

        app = App(home)
        for name, path in taken:
            app.load(path)
            app.expect_no_refusal(name)
        app.load(good)
        app.expect_no_refusal("the good file")
        app.save(saved)
        app.close()
        app = None
        if saved_state(home) != ("From a state file", 7.0):
            fail("the good file did not load: %r" % (saved_state(home),))
        if file_state(saved) != ("From a state file", 7.0):
            fail("the saved state file is not the state")

        # The menu's other entries do as before: the audio settings open, a reset brings the default back.
        app = App(home)
        app.options(1)
        settings = app.wait_for("Audio/MIDI Settings")
        if settings is None:
            fail("no audio settings after the menu entry")
        xdotool("windowactivate", settings)
        xdotool("key", "Escape")
        wait_until(lambda: not app.windows("Audio/MIDI Settings"), 10, "the audio settings stayed open")
        app.options(4)
        app.close()
        app = None
        if saved_state(home) != before:
            fail("the reset did not bring the default back: %r" % (saved_state(home),))
        print("state files: bad ones refused and told, nothing changed; the good one loaded and saved")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
