#!/usr/bin/env python3
"""The real application under the test display loads broken and hostile preset files through its
"Load preset from file..." menu entry and file dialog, driven by real X input.

The hostile texts of tests/support/hostile_xml.txt the application is tried with, a file 50 MB large
and one of another kind: the application keeps running and, when it quits, has saved the state it had
before, and each refusal showed its notice on the window. A good preset file loaded afterwards becomes
the state. Fails without a display or xdotool (test.sh gives both).
"""
import os
import shutil
import sys
import tempfile

import apptest
from apptest import VorrelsApp, fail, hostile_texts, read_settings, require_x, wait_until, write_file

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

    def load(self, path, refused, name):
        """Loads the file through the menu and its dialog; a refused file must show the notice, which is
        then closed, and a good one none."""
        self.load_preset_file(path)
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
    require_x()

    home = tempfile.mkdtemp(prefix="vorrels-files-")
    files = os.path.join(home, "files")
    os.makedirs(files)
    bad = [(row.name, write_file(files, "%02d.xml" % i, row.text)) for i, row in enumerate(hostile_texts(refused=True))]
    bad.append(("another document", write_file(files, "other.xml", b'<OTHER><PARAM id="drive" value="7"/></OTHER>')))
    bad.append(("50 MB", write_file(files, "huge.xml", b"<PARAMS/>")))
    os.truncate(bad[-1][1], 50 * 1024 * 1024)
    good = write_file(files, "good.xml", b'<PARAMS displayName="Good one"><PARAM id="drive" value="7"/></PARAMS>')

    app = None
    try:
        app = App(home)
        app.quit()
        before = saved_state(home)

        app = App(home)
        for name, path in bad:
            app.load(path, refused=True, name=name)
        app.quit()
        if saved_state(home) != before:
            fail("bad files changed the state: %r, was %r" % (saved_state(home), before))

        app = App(home)
        app.load(good, refused=False, name="the good file")
        app.quit()
        app = None
        if saved_state(home) != ("Good one", "user:" + good, 7.0):
            fail("the good file did not load: %r" % (saved_state(home),))
        print("hostile preset files (%d): refused, nothing changed; the good one loaded" % len(bad))
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
