#!/usr/bin/env python3
"""A home whose name is not UTF-8, in the real application under the test display.

Each case starts the application with such a HOME (a Latin-1 "caf\\xe9", the bytes "\\xff\\xfe", and a plain
home whose ~/.config is a link to a folder named "cfg\\xff"), saves a preset with "Save preset as...", opens
"Load preset from file..." (a notice says why the dialog cannot open a preset folder whose path is not UTF-8;
none comes through the link), steps to the next preset and quits, by the close button or by SIGTERM. The
preset file and the settings file (with the sound) are where the kernel's bytes name them, no message waits at the quit (the application
ends by itself), and nothing it printed names a cut path or a folder that "does not exist". A second start
reads those settings back: it shows no message, and its window opens at once.
Fails without a display or xdotool.
"""
import os
import shutil
import signal
import sys
import tempfile
import xml.etree.ElementTree as ET

from apptest import PATIENCE, VorrelsApp, fail, require_x, wait_until, xdotool

APP = sys.argv[1]

CASES = (
    # what, the home's name, what ~/.config links to (None: a folder the application makes), how it quits
    ("a Latin-1 home, the close button", b"caf\xe9", None, "close"),
    ("a Latin-1 home, SIGTERM", b"caf\xe9", None, "SIGTERM"),
    ("a home named \\xff\\xfe, the close button", b"\xff\xfe", None, "close"),
    ("~/.config a link to cfg\\xff, the close button", b"home", b"cfg\xff", "close"),
)

# What the application said when a name's bytes were mangled: a cut path blamed on a missing folder.
FALSE_WORDS = (b"does not exist", b"could not be made", b"\xef\xbf\xbd", b"not saved")


def settings_values(path):
    root = ET.parse(path).getroot()
    return {v.get("name"): v.get("val") for v in root.iter("VALUE")}


def run_case(what, home_name, config_link, how):
    outer = tempfile.mkdtemp(prefix="vorrels-bytes-").encode()
    home = os.path.join(outer, home_name)
    os.mkdir(home)
    config = os.path.join(home, b".config")
    if config_link is not None:
        config = os.path.join(outer, config_link)
        os.mkdir(config)
        os.symlink(config, os.path.join(home, b".config"))
    settings = os.path.join(config, b"Vorrels.settings")
    presets = os.path.join(config, b"Vorrels", b"User")

    app = None
    try:
        app = VorrelsApp(APP, os.fsdecode(home))

        # Save As: the preset file is made where the bytes name it, and no notice says it failed.
        app.preset_menu(2)
        app.dialog("Save preset")
        xdotool("type", "--delay", "20", "Warm")
        xdotool("key", "Return")
        wait_until(lambda: not app.windows("Save preset"), PATIENCE, "%s: the Save preset dialog stayed open" % what)
        wait_until(lambda: os.path.exists(os.path.join(presets, b"Warm.xml")), PATIENCE,
                   "%s: no preset file in %r" % (what, presets))
        if app.notice_shown():
            fail("%s: a notice came with the saved preset" % what)

        # "Load preset from file...": JUCE's file dialog takes names as UTF-8 text only, so where the preset
        # folder's path is not UTF-8 the notice says so (and the dialog opens where it can); a folder reached
        # through ~/.config's link has a UTF-8 path, and nothing is said.
        app.preset_menu(3)
        app.dialog("Load Vorrels preset")
        expect_notice = config_link is None
        if expect_notice:
            wait_until(app.notice_shown, PATIENCE, "%s: no notice about the file dialog" % what)
        xdotool("key", "Escape")
        wait_until(lambda: not app.windows("Load Vorrels preset"), PATIENCE, "%s: the file dialog stayed open" % what)
        if not expect_notice and app.notice_shown():
            fail("%s: a notice came with the file dialog" % what)

        app.next_preset()
        if how == "close":
            app.close()
        else:
            app.process.send_signal(signal.SIGTERM)
            app.wait_quit(how)
        said = open(app.log_path, "rb").read()
        app = None

        if not os.path.exists(settings):
            fail("%s: no settings file at %r; the application printed %r" % (what, settings, said[-1500:]))
        values = settings_values(settings)
        for key in ("filterState", "windowX"):
            if key not in values:
                fail("%s: the settings lack %s: %s" % (what, key, sorted(values)))
        for words in FALSE_WORDS:
            if words in said:
                fail("%s: the application printed %r" % (what, said[-1500:]))

        # The next start reads them back there and has nothing to say; it quits as at once.
        app = VorrelsApp(APP, os.fsdecode(home))
        for title in ("Settings file damaged", "Settings file cannot be reached", "Settings not saved"):
            if app.windows(title):
                fail("%s: the next start shows %r" % (what, title))
        app.close()
        app = None
        if settings_values(settings)["filterState"] != values["filterState"]:
            fail("%s: the next start lost the sound it read" % what)
        print("%s: preset and settings saved under the kernel's bytes, nothing false said" % what)
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(outer, ignore_errors=True)


def main():
    require_x()
    for case in CASES:
        run_case(*case)


main()
