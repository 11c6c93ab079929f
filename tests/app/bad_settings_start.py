#!/usr/bin/env python3
"""The real application started on a settings file of each bad kind, under the test display.

The kinds: the hostile texts of tests/support/hostile_xml.txt the application is tried with, as the
file itself, and bad values in a sound file. For each kind: the window opens, the bad file is kept
aside byte for byte, the message about it is shown and closes with a real click on its button; the
application quits cleanly and the next start opens without a message and moves nothing aside. Then a good file is kept as the last good copy and
brings the settings back when the file is damaged later; and, as root (who alone can mount a tmpfs),
saves onto a full disk are told and leave the file as it was, and a damaged file on a read-only volume
(which cannot be moved aside, even by root) is told and left as it is. Exit 77 (skipped) without root,
except as the plain user beside root's run (apptest.root_only).
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from apptest import (PATIENCE, VorrelsApp, as_settings_file, fail, fill_volume, hostile_texts, juce_base64_encode,
                     mount_tmpfs, press_until, properties, require_x, root_only, state_block, unmount, value, wait_until)
from apptest import settings_path as settings_file

APP = sys.argv[1]
ALERT_TITLE = "Settings file damaged"


def escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


HOSTILE = hostile_texts(refused=True)
RECURSIVE = next(row.text for row in HOSTILE if row.name == "recursive entity")
DEEP = next(row.text for row in HOSTILE if row.name == "nesting 40,000 deep")

BAD_KINDS = [(row.name, as_settings_file(row.text)) for row in HOSTILE] + [
    ("negative state size", properties(value("filterState", "-5.ABCD"))),
    ("huge state size", properties(value("filterState", "2147483000.ABCD"))),
    ("hostile state block", properties(value("filterState", juce_base64_encode(state_block(RECURSIVE))))),
    ("hostile audio set-up", properties(value("audioSetup", escaped(DEEP.decode())))),
    # Stored as XML, written back with 200,000 escapes that JUCE's parser takes minutes over.
    ("audio set-up slow to parse", properties('<VALUE name="audioSetup"><DEVICESETUP n="%s"/></VALUE>' % (">" * 200000))),
]


def settings_folder(home):
    return os.path.dirname(settings_file(home))


def damaged_files(home):
    return sorted(glob.glob(settings_file(home) + ".damaged-*"))


class App(VorrelsApp):
    def __init__(self, home):
        super().__init__(APP, home)

    def close_alert(self, alert, title=ALERT_TITLE):
        self.close_message(alert, title)

    def quit(self):
        """Ctrl-C: the application quits as from its menu, and the wrapper saves its settings."""
        self.quit_by_signal()


def start_on_bad_file(name, data):
    home = tempfile.mkdtemp(prefix="vorrels-settings-")
    app = None
    try:
        os.makedirs(settings_folder(home))
        with open(settings_file(home), "wb") as f:
            f.write(data)

        app = App(home)
        alert = app.wait_for(ALERT_TITLE, 60)
        if alert is None:
            fail("%s: no message about the settings file" % name)
        aside = damaged_files(home)
        if len(aside) != 1:
            fail("%s: expected one file kept aside, found %s" % (name, aside))
        with open(aside[0], "rb") as f:
            if f.read() != data:
                fail("%s: the file kept aside is not the old file" % name)
        app.close_alert(alert)
        app.quit()
        app = None
        if not os.path.exists(settings_file(home)):
            fail("%s: no settings file written after quitting" % name)

        # The next start is clean: no message, nothing more moved aside.
        app = App(home)
        if app.wait_for(ALERT_TITLE, 1.0) is not None:
            fail("%s: the next start shows a message again" % name)
        app.quit()
        app = None
        if damaged_files(home) != aside:
            fail("%s: the next start moved a file aside: %s" % (name, damaged_files(home)))
        print("%s: kept aside, told, next start clean" % name)
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


def last_good_copy_comes_back():
    home = tempfile.mkdtemp(prefix="vorrels-settings-")
    app = None
    try:
        os.makedirs(settings_folder(home))
        with open(settings_file(home), "wb") as f:
            f.write(properties(value("displayScale", "1.25")))

        app = App(home)  # a good file: kept as the last good copy
        scale = app.scale()
        app.quit()
        app = None

        with open(settings_file(home), "rb") as f:
            saved = f.read()
        with open(settings_file(home), "wb") as f:
            f.write(saved[: len(saved) // 2])  # as a crash part-way through a write leaves it

        app = App(home)
        alert = app.wait_for(ALERT_TITLE, 60)
        if alert is None:
            fail("backup: no message about the settings file")
        if app.scale() != scale:
            fail("backup: the display scale was not brought back")
        app.close_alert(alert)
        app.quit()
        app = None
        if len(damaged_files(home)) != 1:
            fail("backup: expected the cut file kept aside")
        print("last good copy: brought back, told")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


def saves_on_a_full_disk_keep_the_file():
    """The settings folder on a tiny file system filled up: a change of the display scale and the
    save on quitting both fail, the user is told each time, and the file on disk stays as it was."""
    if not root_only("full disk"):
        return
    home = tempfile.mkdtemp(prefix="vorrels-settings-")
    folder = settings_folder(home)
    os.makedirs(folder)
    app = None
    try:
        mount_tmpfs(folder, "64k")
        with open(settings_file(home), "wb") as f:
            f.write(properties(value("displayScale", "1.0") + value("windowX", "100") + value("windowY", "60")))
        app = App(home)
        # Started: the file is in the form JUCE writes, and it became the last good copy.
        wait_until(lambda: os.path.exists(settings_file(home) + ".backup"), 10, "no last good copy")
        with open(settings_file(home), "rb") as f:
            good = f.read()

        fill_volume(folder, leave=0)
        # The editor stores the new scale at once.
        alert = press_until(app.window, "ctrl+minus", lambda: app.windows("Settings not saved"), 60,
                            "full disk: no message after a failed save of the display scale")[-1]
        app.close_alert(alert, "Settings not saved")

        # A click the message just closed may still keep from the window: one nothing came of for a minute
        # is made again (a second click while the next message is up is refused by it).
        for _ in range(2):
            app.click_close_button()
            alert = app.wait_for("Settings not saved", 60)
            if alert is not None:
                break
        if alert is None:
            fail("full disk: no message after the failed save on quitting")
        app.close_alert(alert, "Settings not saved")
        try:
            code = app.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            fail("full disk: the application did not quit after the message")
        app = None
        if code != 0:
            fail("full disk: the application quit with code %d" % code)

        with open(settings_file(home), "rb") as f:
            if f.read() != good:
                fail("full disk: the settings file changed")
        left = sorted(set(os.listdir(folder)) - {"Vorrels.settings", "Vorrels.settings.backup", "filler"})
        if left:
            fail("full disk: files left behind: %s" % left)
        print("full disk: both failed saves told, the file kept as it was")
    finally:
        if app is not None:
            app.kill()
        subprocess.run(["umount", folder], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


def damaged_file_on_a_read_only_volume():
    """A damaged file that cannot be moved aside (its volume is read-only, which stops root too): the
    application starts with defaults, says so, and leaves the file as it is; once the volume is
    writable again the file is moved aside."""
    if not root_only("read-only volume"):
        return
    home = tempfile.mkdtemp(prefix="vorrels-settings-")
    folder = settings_folder(home)
    os.makedirs(folder)
    app = None
    try:
        mount_tmpfs(folder, "64k")
        bad = dict(BAD_KINDS)["recursive entity"]
        with open(settings_file(home), "wb") as f:
            f.write(bad)
        if subprocess.run(["mount", "-o", "remount,ro", folder], capture_output=True).returncode != 0:
            fail("read-only volume: the tmpfs could not be made read-only")

        app = App(home)
        alert = app.wait_for(ALERT_TITLE, 60)
        if alert is None:
            fail("read-only volume: no message about the settings file")
        app.close_alert(alert)
        app.quit()
        app = None
        with open(settings_file(home), "rb") as f:
            if f.read() != bad:
                fail("read-only volume: the file changed")
        if damaged_files(home):
            fail("read-only volume: a file was moved aside: %s" % damaged_files(home))

        subprocess.run(["mount", "-o", "remount,rw", folder], capture_output=True, check=True)
        app = App(home)
        alert = app.wait_for(ALERT_TITLE, 60)
        if alert is None:
            fail("read-only volume, writable again: no message about the settings file")
        app.close_alert(alert)
        app.quit()
        app = None
        if len(damaged_files(home)) != 1:
            fail("read-only volume, writable again: the file was not moved aside")
        print("read-only volume: told, the file left alone until it could be moved aside")
    finally:
        if app is not None:
            app.kill()
        unmount(folder)
        shutil.rmtree(home, ignore_errors=True)


def main():
    require_x()

    only = sys.argv[2] if len(sys.argv) > 2 else None
    for name, data in BAD_KINDS:
        if only is None or only == name:
            start_on_bad_file(name, data)
    if only is None or only == "last good copy":
        last_good_copy_comes_back()
    if only is None or only == "full disk":
        saves_on_a_full_disk_keep_the_file()
    if only is None or only == "read-only volume":
        damaged_file_on_a_read_only_volume()


main()
