#!/usr/bin/env python3
"""The real application under the test display loads broken and hostile preset files through its
"Load preset from file..." menu entry and file dialog, driven by real X input.

Files nested 40,000 deep, with a recursive or an external entity, ending inside a UTF-8 character,
50 MB large, or of another kind: the application keeps running and, when it quits, has saved the state
it had before, and each refusal showed its notice on the window. A good preset file loaded afterwards
becomes the state. Exit 77 (skipped) without a
display or xdotool.
"""
import os
import shutil
import sys
import tempfile

import apptest
from apptest import VorrelsApp, fail, read_settings, skip_without_x, wait_until, write_file

APP = sys.argv[1]


def saved_state(home):
    """The state the application saved at quit: (preset name, preset source, drive value)."""
    state = apptest.saved_state(read_settings(home))
    ui = state.find("UISTATE")
    drive = next(p.get("value") for p in state.iter("PARAM") if p.get("id") == "drive")
    return ui.get("presetName", ""), ui.get("presetSource", ""), float(drive)


class App(VorrelsApp):
    def __init__(self, home):
        super().__init__(APP, home)

    def load(self, path, refused):
        """Loads the file through the menu and its dialog; a refused file must show the notice, which is
        then closed, and a good one none."""
        self.load_preset_file(path)
        name = os.path.basename(path)
        if refused:
            wait_until(self.notice_shown, 10, "no refusal notice after loading %s" % name)
            self.dismiss_notice()
        elif self.notice_shown():
            fail("a notice after loading %s" % name)
        if self.process.poll() is not None:
            fail("the application exited loading %s" % name)

    def quit(self):
        self.close()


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
            app.load(path, refused=True)
        app.quit()
        if saved_state(home) != before:
            fail("bad files changed the state: %r, was %r" % (saved_state(home), before))

        app = App(home)
        app.load(good, refused=False)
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
