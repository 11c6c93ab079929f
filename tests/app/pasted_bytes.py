#!/usr/bin/env python3
"""Bytes that are not UTF-8 pasted into every text field of the real application built with
AddressSanitizer and UndefinedBehaviorSanitizer, under the test display, by real keys (Ctrl+V): the
clipboard, owned by xclip, ends in a lead byte without its continuation bytes (or holds another broken
form). JUCE's editor walked such text past its end (a heap-buffer-overflow in String::substring from
the fields' input filter); each field must take it decoded, a broken part as U+FFFD.

Fields: the preset name (a click on it), "Save preset as...", the browser's search, a typed value (a
double click on a value chip) and the file dialog's name box. The names given by Save As and by a
rename are checked in the files written. The application must end normally, with no report from either
sanitizer (apptest fails the test on any report, leaks at the exit among them).

Argument: the sanitized application (apptest.check_sanitized_build). Fails without a display, xdotool or
xclip (test.sh gives them all).
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from apptest import (PATIENCE, VorrelsApp, fail, focused_window, read_settings, sanitizer_reports, saved_state,
                     require_tools, require_x, wait_until, window_geometry, xdotool)

APP = sys.argv[1]

# The bytes on the clipboard and the name they give once decoded; the leading letters keep the saved
# presets' names apart.
FORMS = [
    (b"x\xc0", "x\ufffd"),
    (b"y\xe0\x80", "y\ufffd\ufffd"),
    (b"z\xf0\x90", "z\ufffd"),
    (b"w\xe2\x82", "w\ufffd"),
    (b"v\x80", "v\ufffd"),
    (b"u\xed\xa0\x80", "u\ufffd\ufffd\ufffd"),
]

# The middle of the first oscillator's DCW attack chip on the canvas (its card at (8, 72), the chip row
# 92 px down the card, 63 px wide from 8).
DCW_ATTACK_CHIP = (47, 174)

def paste(app, data, what, window=None):
    """Puts data on the clipboard (xclip, answering one request as UTF8_STRING), presses Ctrl+A and
    Ctrl+V (once X has given window, where one is named, the focus: keys sent before would go to the
    window it blocks), and waits until the application has asked for the clipboard: xclip ends once it
    answered."""
    if window is not None:
        wait_until(lambda: focused_window() == window, 60, "%s: its window did not get the focus" % what)
    clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-loops", "1", "-quiet", "-i"],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        clip.stdin.write(data)
        clip.stdin.close()
        clip.stderr.readline()  # "Waiting for one selection request.": xclip owns the clipboard
        xdotool("key", "--clearmodifiers", "ctrl+a", "ctrl+v")
        try:
            clip.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            fail("%s: the application never asked for the clipboard after Ctrl+V (%r)" % (what, data))
    finally:
        if clip.poll() is None:
            clip.kill()
            clip.wait()
    if app.process.poll() is not None:
        fail("%s: the application ended after a paste of %r (code %s):\n%s"
             % (what, data, app.process.returncode, app.output()))


def display_name(path):
    try:
        return ET.parse(path).getroot().get("displayName")
    except ET.ParseError as e:
        fail("%r does not read back: %s" % (path, e))


def main():
    require_x()
    require_tools("xclip")

    home = tempfile.mkdtemp(prefix="vorrels-bytes-")
    user = os.path.join(home, ".config", "Vorrels", "User")
    app = None
    try:
        app = VorrelsApp(APP, home)

        for data, decoded in FORMS:
            # The preset name, renamed in place: a click on it, the paste, Return.
            app.click(260, 41)
            paste(app, data, "the preset name")
            xdotool("key", "Return")

            # Save As: the dialog's field has the keys; Return saves under the decoded name.
            app.preset_menu(2)
            dialog = wait_until(lambda: (app.windows("Save preset") or [None])[-1], 60, "no Save preset dialog")
            paste(app, data, "Save As", dialog)
            xdotool("key", "Return")
            wait_until(lambda: not app.windows("Save preset"), 10, "the Save preset dialog stayed open")
            names = wait_until(lambda: [display_name(f) for f in glob.glob(os.path.join(glob.escape(user), "*.xml"))
                                        if display_name(f) == decoded], 10,
                               "no preset saved as %r after a paste of %r" % (decoded, data))
            if len(names) != 1:
                fail("%d presets named %r" % (len(names), decoded))

            # The browser's search (BROWSE, a click in the field), then Escape closes the browser.
            app.click(452, 32)
            app.click(300, 50)
            paste(app, data, "the browser's search")
            xdotool("key", "Escape")

            # A typed value: a double click on the oscillator's DCW attack chip, the paste, Escape.
            xdotool("mousemove", "0", "0")
            xdotool("mousemove", "--sync", *map(str, app.canvas_point(*DCW_ATTACK_CHIP)))
            xdotool("click", "--repeat", "2", "--delay", "80", "1")
            paste(app, data, "a typed value")
            xdotool("key", "Escape")

            # The file dialog's name box (it has the keys from the start), then a click on Cancel (the
            # field, once it holds the focus, keeps Escape).
            app.preset_menu(3)
            dialog = app.wait_for("Load Vorrels preset", 60)
            if dialog is None:
                fail("no file dialog")
            paste(app, data, "the file dialog's name box", dialog)
            for _ in range(2):  # a click nothing came of for a minute (the dialog still settling) is made again
                dx, dy, dw, dh = window_geometry(dialog)
                xdotool("mousemove", "0", "0")  # a "--sync" move to where the pointer already is never returns
                xdotool("mousemove", "--sync", str(dx + dw - 152), str(dy + dh - 25))
                xdotool("click", "1")
                if app.wait_gone("Load Vorrels preset", 60):
                    break
            wait_until(lambda: not app.windows("Load Vorrels preset"), 10, "the file dialog stayed open")

        app.close()
        ui = saved_state(read_settings(home)).find("UISTATE")
        if ui.get("presetName") != FORMS[-1][1]:
            fail("the renamed preset is stored as %r, expected %r" % (ui.get("presetName"), FORMS[-1][1]))
        if sanitizer_reports():
            fail("a sanitizer reported")  # the reports follow, as the test ends
        print("broken UTF-8 pasted into five fields: each took it decoded, no sanitizer report")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
