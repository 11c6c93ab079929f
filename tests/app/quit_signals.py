#!/usr/bin/env python3
"""Quitting by a signal is quitting by the close button, in the real application under the test display.

The sound is changed by a click on the header's next arrow, then the application is closed with its
close button: that settings file is the reference. Then, each in a fresh HOME, the same click and
SIGINT, SIGTERM or SIGHUP: the application ends with code 0 and its settings file holds the same sound
(the decoded state) and every key the close button wrote (the audio set-up, the window position).

A second signal while quitting ends it at once: with the settings folder on a tiny full file system the
save on quitting fails and its message waits for OK; a second SIGTERM then ends the process by that
signal. Two SIGINTs back to back also end it.

The folder opener started by "Reveal user preset folder" (a fake xdg-open on PATH that stays, as a file
manager does) outlives SIGINT to the application's process group, as Ctrl-C in a terminal sends it: it
runs in a session of its own with no descriptor of the application's beyond 0, 1 and 2.
Exit 77 (skipped) without root, who alone can mount the tiny file system.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from apptest import PATIENCE, VorrelsApp, fail, mount_tmpfs, read_settings, require_tools, require_x, root_only
from apptest import saved_state, settings_path
from apptest import wait_for_window, wait_until

APP = sys.argv[1]


class App(VorrelsApp):
    def __init__(self, home):
        super().__init__(APP, home)


def state_text(settings):
    return ET.tostring(saved_state(settings), encoding="unicode")


def quit_and_read(how, quit, change=True):
    """Starts in a fresh HOME, steps to the next preset, quits by the given action; the settings."""
    home = tempfile.mkdtemp(prefix="vorrels-signal-")
    app = None
    try:
        app = App(home)
        if change:
            app.next_preset()
        quit(app)
        app.wait_quit(how)
        app = None
        return read_settings(home)
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


def second_signal_while_a_message_waits():
    if not root_only("second signal"):
        return
    home = tempfile.mkdtemp(prefix="vorrels-signal-")
    folder = os.path.dirname(settings_path(home))
    os.makedirs(folder)
    app = None
    try:
        mount_tmpfs(folder, "64k")
        app = App(home)
        with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
            except OSError:
                pass
        app.process.send_signal(signal.SIGTERM)
        if wait_for_window("^Settings not saved$", 60) is None:
            fail("second signal: no message after the failed save on quitting")
        if app.process.poll() is not None:
            fail("second signal: the application ended before its message was answered")
        app.process.send_signal(signal.SIGTERM)
        app.wait_quit("a second SIGTERM", seconds=PATIENCE, expect_code=-signal.SIGTERM)
        app = None
        print("second signal: the message of the failed save waited, a second SIGTERM ended it at once")
    finally:
        if app is not None:
            app.kill()
        subprocess.run(["umount", folder], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


def two_signals_back_to_back():
    home = tempfile.mkdtemp(prefix="vorrels-signal-")
    app = None
    try:
        app = App(home)
        app.process.send_signal(signal.SIGINT)
        app.process.send_signal(signal.SIGINT)
        app.wait_quit("two SIGINTs", seconds=PATIENCE, expect_code=None)
        app = None
        print("two SIGINTs back to back: ended")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


def opener_outlives_ctrl_c():
    """"Reveal user preset folder" with an opener on PATH that stays, as a file manager does; then SIGINT
    to the application's process group, as Ctrl-C in its terminal sends it. The application quits; the
    opener lives on, in a session of its own, holding no descriptor of the application's."""
    require_tools("setsid")
    home = tempfile.mkdtemp(prefix="vorrels-signal-")
    fake_bin = os.path.join(home, "bin")
    os.makedirs(fake_bin)
    pid_file = os.path.join(home, "opener.pid")
    opener = os.path.join(fake_bin, "xdg-open")
    with open(opener, "w") as f:
        f.write("#!/bin/sh\necho $$ > '%s'\nexec sleep 3600\n" % pid_file)
    os.chmod(opener, 0o755)
    app, pid = None, None
    try:
        # A session and process group of its own, as a shell gives a job it starts.
        app = VorrelsApp(APP, home, prefix=("env", "PATH=%s:%s" % (fake_bin, os.environ["PATH"]), "setsid"))
        app.preset_menu(4)  # "Reveal user preset folder"

        def started():
            with open(pid_file) as f:
                try:
                    number = int(f.read())
                except ValueError:
                    return None  # the shell has made the file, not yet written to it
            with open("/proc/%d/cmdline" % number, "rb") as f:
                return number if f.read().startswith(b"sleep") else None
        pid = wait_until(lambda: os.path.exists(pid_file) and started(), 10, "the opener did not start")

        # Read once the program sleeps: its start opens files of its own for a moment (the loader's
        # libraries, the locale), which a loaded machine draws out. A leaked descriptor is still there then.
        def proc(name):
            try:
                with open("/proc/%d/%s" % (pid, name)) as f:
                    return f.read()
            except PermissionError:
                return ""

        def sleeping():
            return "nanosleep" in proc("wchan") or proc("syscall").split(" ")[0] in ("35", "230")

        def listed():
            if not sleeping():
                return None
            found = sorted(os.listdir("/proc/%d/fd" % pid), key=int)
            return found if sleeping() else None  # the same state all through the listing
        descriptors = wait_until(listed, PATIENCE, "the opener never went to sleep")
        if os.getsid(pid) in (os.getsid(app.process.pid), os.getsid(0)) or os.getpgid(pid) != pid:
            fail("the opener runs in session %d, process group %d; the application in %d"
                 % (os.getsid(pid), os.getpgid(pid), os.getsid(app.process.pid)))
        if descriptors != ["0", "1", "2"]:
            fail("the opener holds the descriptors %s" % descriptors)

        os.killpg(app.process.pid, signal.SIGINT)
        app.wait_quit("SIGINT to its process group")
        app = None
        time.sleep(0.3)
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        if state in ("Z", "X"):
            fail("the opener ended with the application (state %s)" % state)
        print("opener and Ctrl-C: the application quit, the opener it started lives on in a session of its own")
    except FileNotFoundError:
        fail("the opener ended with the application")
    finally:
        if app is not None:
            app.kill()
        if pid is not None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(home, ignore_errors=True)


def main():
    require_x()

    reference = quit_and_read("its close button", lambda app: app.close())
    for key in ("filterState", "audioSetup", "windowX", "windowY"):
        if key not in reference:
            fail("the close button's save lacks %s: %s" % (key, sorted(reference)))
    expected = state_text(reference)
    unchanged = quit_and_read("its close button", lambda app: app.close(), change=False)
    if state_text(unchanged) == expected:
        fail("the next arrow did not change the sound")

    for name in ("SIGINT", "SIGTERM", "SIGHUP"):
        number = getattr(signal, name)
        settings = quit_and_read(name, lambda app: app.process.send_signal(number))
        missing = sorted(set(reference) - set(settings))
        if missing:
            fail("after %s the settings file lacks %s" % (name, missing))
        if state_text(settings) != expected:
            fail("after %s the saved sound differs from the close button's:\n%s\n%s"
                 % (name, state_text(settings), expected))
        if settings["audioSetup"] != reference["audioSetup"]:
            fail("after %s the audio set-up differs: %r" % (name, settings["audioSetup"]))
        print("%s: quit with code 0, the sound and the audio set-up saved as by the close button" % name)

    second_signal_while_a_message_waits()
    two_signals_back_to_back()
    opener_outlives_ctrl_c()


main()
