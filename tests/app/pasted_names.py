#!/usr/bin/env python3
"""Names with characters XML 1.0 cannot hold, in the real application under the test display, driven by
real X input: the clipboard holds them (nobody types U+0001).

A name pasted with U+0001 and U+FFFE into "Save preset as...", and a preset file whose file name holds
U+0001, loaded by its path pasted into the file dialog and saved with "Save preset": every preset file
written reads back through a strict XML reader with the name as one line, and so does the state in the
settings file written at quit. The next start moves nothing aside and keeps the session.
Fails without a display or xdotool (test.sh gives both).
"""
import glob
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET

from apptest import (VorrelsApp, fail, read_settings, saved_state, settings_path, require_x, wait_until,
                     write_file, xdotool)
from clipboard import Clipboard

APP = sys.argv[1]


def display_name(path):
    """The preset file's name, read by a strict XML reader (Python's expat, as ours)."""
    try:
        return ET.parse(path).getroot().get("displayName")
    except ET.ParseError as e:
        fail("%r does not read back: %s" % (path, e))


def stored_identity(home):
    try:
        ui = saved_state(read_settings(home)).find("UISTATE")
    except ET.ParseError as e:
        fail("the settings file or the state in it does not read back: %s" % e)
    return ui.get("presetName", ""), ui.get("presetSource", "")


def new_presets(folder, known):
    """The preset files in folder that are not in known (a list of paths)."""
    found = sorted(glob.glob(os.path.join(glob.escape(folder), "*.xml")))
    return [f for f in found if f not in known]


def paste_into_focused_field(text):
    with Clipboard(text):
        xdotool("key", "--clearmodifiers", "ctrl+a", "ctrl+v")


def main():
    require_x()
    home = tempfile.mkdtemp(prefix="vorrels-names-")
    user = os.path.join(home, ".config", "Vorrels", "User")
    files = os.path.join(home, "files")
    os.makedirs(files)
    loaded = write_file(files, "Big\x01Load.xml", b'<PARAMS><PARAM id="drive" value="7"/></PARAMS>')

    app = None
    try:
        app = VorrelsApp(APP, home)

        # Save As with a pasted name.
        app.preset_menu(2)
        app.dialog("Save preset")
        paste_into_focused_field("Big\x01Bass\ufffe")
        xdotool("key", "Return")
        wait_until(lambda: not app.windows("Save preset"), 10, "the Save preset dialog stayed open")
        saved = wait_until(lambda: new_presets(user, []), 10, "no preset saved")
        if display_name(saved[0]) != "BigBass":
            fail("the saved preset is named %r" % display_name(saved[0]))

        # A file whose name holds U+0001, its path pasted into the file dialog, then a plain Save.
        app.preset_menu(3)
        app.dialog("Load Vorrels preset")  # its file name box has the keys from the start
        paste_into_focused_field(loaded)
        xdotool("key", "Return", "Return")
        wait_until(lambda: not app.windows("Load Vorrels preset"), 10, "the file dialog stayed open")
        if app.notice_shown():
            fail("the file with U+0001 in its name was refused")
        app.preset_menu(1)
        resaved = wait_until(lambda: new_presets(user, saved), 10, "no preset saved by Save")[0]
        if display_name(resaved) != "BigLoad":
            fail("the re-saved preset is named %r" % display_name(resaved))
        app.close()

        identity = ("BigLoad", "user:" + resaved)
        if stored_identity(home) != identity:
            fail("the stored identity is %r" % (stored_identity(home),))

        # The next start takes the file it wrote: nothing set aside, the session kept.
        app = VorrelsApp(APP, home)
        app.close()
        app = None
        aside = [f for f in glob.glob(settings_path(home) + ".*") if not f.endswith(".backup")]
        if aside:
            fail("the next start set files aside: %s" % aside)
        if stored_identity(home) != identity:
            fail("after the next start the stored identity is %r" % (stored_identity(home),))
        print("pasted names and a file name with U+0001: every file read back, the next start kept the session")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
