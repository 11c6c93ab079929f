#!/usr/bin/env python3
"""A display that goes away keeps the sound: the real application on an X server of the test's own
(Xvfb), which the test ends under it.

The reference: the window moved, the header's next arrow clicked (the next factory preset), then the
close button; the settings file it leaves is what a normal quit writes. Then, in a fresh HOME, the same
move and click, and the X server ended (SIGTERM: it shuts down; SIGKILL: it crashes): the application
ends with status 1 and one line on stderr that names the display and says the settings were saved, and
the settings file holds every key the close button wrote with the same values (the sound as the same
decoded state). The next start, on a new X server, opens where the window was moved to and its header
shows the stepped preset as it showed it before the loss.

Once as the user the test runs as with the server shut down, and once with it crashed: as root, that second
time as a plain user (made with useradd when missing), running a copy of the application in a folder that
user can reach wherever the checkout lies (apptest.PlainUserStage) through setpriv.
"""
import os
import pwd
import shutil
import signal
import sys
import tempfile
import xml.etree.ElementTree as ET

import apptest
from apptest import (PLAIN_USER, OwnXvfb, PlainUserStage, VorrelsApp, fail, properties, read_settings,
                     require_tools, saved_state, settings_path, value, wait_until, window_geometry, xdotool)

APP = sys.argv[1]
MOVED_TO = (137, 71)  # where the test moves the window: a place no start picks by itself
SEED = properties(value("shouldMuteInput", "1"))


def state_text(settings):
    return ET.tostring(saved_state(settings), encoding="unicode")


def make_home(owner, parent=None):
    """A scratch HOME with a settings file, so that the start keeps it as the last good copy once the
    editor has painted completely (the event a test waits for before it clicks)."""
    home = tempfile.mkdtemp(prefix="vorrels-display-lost-", dir=parent)
    config = os.path.dirname(settings_path(home))
    os.makedirs(config)
    with open(settings_path(home), "wb") as f:
        f.write(SEED)
    if owner is not None:
        for folder, names, files in os.walk(home):
            for name in [folder] + [os.path.join(folder, n) for n in names + files]:
                os.chown(name, owner.pw_uid, owner.pw_gid)
    return home


def wait_painted(home):
    """Waits until the start keeps the settings file it started with as the last good copy: the editor
    has painted completely and takes clicks."""
    with open(settings_path(home), "rb") as f:
        started_with = f.read()
    backup = settings_path(home) + ".backup"

    def kept():
        try:
            with open(backup, "rb") as f:
                return f.read() == started_with
        except FileNotFoundError:
            return False
    wait_until(kept, 60, "the editor did not finish its first paint (no last good copy kept)")


def step_and_move(app):
    """Moves the window, then clicks the next arrow; returns the preset name as shown before and after.
    The click is seen after the move (X events arrive in order), so once the name has changed the
    application knows both."""
    xdotool("windowmove", "--sync", app.window, *map(str, MOVED_TO))
    wait_until(lambda: window_geometry(app.window)[:2] == MOVED_TO, 10, "the window did not move")
    before = app.preset_name_shown()
    return before, app.next_preset()


def reference_quit():
    """The settings a normal quit writes after the move and the step."""
    home = make_home(None)
    try:
        with OwnXvfb():
            app = VorrelsApp(APP, home)
            try:
                wait_painted(home)
                step_and_move(app)
                app.close()
            finally:
                app.kill()
        return read_settings(home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def lose_display(case, kill_signal, reference, stage=None):
    """The display lost under the application, as this user or, given a stage, as the plain user."""
    app_path, owner, prefix = APP, None, ()
    if stage is not None:
        app_path, owner, prefix = stage.add_application(APP), stage.owner, stage.prefix
    home = make_home(owner, stage.home if stage is not None else None)
    try:
        with OwnXvfb() as server:
            app = VorrelsApp(app_path, home, prefix)
            try:
                runs_as = os.stat("/proc/%d" % app.process.pid).st_uid
                if runs_as != (owner.pw_uid if owner is not None else os.geteuid()):
                    fail("%s: the application runs as uid %d" % (case, runs_as))
                wait_painted(home)
                first, stepped = step_and_move(app)
                server.end(kill_signal)
                app.wait_quit("its X server ended", seconds=60, expect_code=1)
                display = server.display
            finally:
                app.kill()

        lines = [line for line in app.output().splitlines() if "Vorrels:" in line]
        if len(lines) != 1 or '"%s" was lost' % display not in lines[0] or "were saved" not in lines[0]:
            fail("%s: expected one line naming %s and the save, the output is: %r" % (case, display, app.output()))

        settings = read_settings(home)
        missing = sorted(set(reference) - set(settings))
        if missing:
            fail("%s: the settings lack %s, which a normal quit writes" % (case, missing))
        if state_text(settings) != state_text(reference):
            fail("%s: the saved sound differs from a normal quit's:\n%s\n%s"
                 % (case, state_text(settings), state_text(reference)))
        differing = sorted(k for k in reference if k != "filterState" and settings[k] != reference[k])
        if differing:
            fail("%s: %s differ from a normal quit's: %s" % (case, differing, [(settings[k], reference[k]) for k in differing]))

        with OwnXvfb():
            app = VorrelsApp(app_path, home, prefix)
            try:
                wait_painted(home)
                at = window_geometry(app.window)[:2]
                if at != MOVED_TO:
                    fail("%s: the next start opened at %s, not where the window was moved to %s" % (case, at, MOVED_TO))
                if app.preset_name_shown() == first:
                    fail("%s: the next start shows the first preset again" % case)
                wait_until(lambda: app.preset_name_shown() == stepped, 20,
                           "%s: the next start does not show the stepped preset" % case)
                app.close()
            finally:
                app.kill()
        print("%s: status 1, %r; the next start shows the stepped preset where the window was" % (case, lines[0]))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    require_tools("xdotool", "xwd")

    reference = reference_quit()
    if os.geteuid() != 0:
        who = "user %s" % pwd.getpwuid(os.geteuid()).pw_name
        lose_display("as %s, X server ended (SIGTERM)" % who, signal.SIGTERM, reference)
        lose_display("as %s, X server crashed (SIGKILL)" % who, signal.SIGKILL, reference)
        return
    lose_display("as root, X server ended (SIGTERM)", signal.SIGTERM, reference)
    with PlainUserStage(*apptest.plain_user()) as stage:
        lose_display("as plain user %s, X server crashed (SIGKILL)" % PLAIN_USER, signal.SIGKILL, reference, stage)


main()
