#!/usr/bin/env python3
"""Quitting by a signal is quitting by the close button, in the real application under the test display.

The sound is changed by a click on the header's next arrow, then the application is closed with its
close button: that settings file is the reference. Then, each in a fresh HOME, the same click and
SIGINT, SIGTERM or SIGHUP: the application ends with code 0 and its settings file holds the same sound
(the decoded state) and every key the close button wrote (the audio set-up, the window position).

What the quit has to tell (a settings file at the 4,096-key limit, whose keys the save leaves out; a
save that fails, the settings folder locked by another program, which root meets too): after SIGTERM
the process ends by itself (status 0 when the settings were saved, 1 when not) with the message's text
as one line on stderr; the close button shows the message and waits for its OK, and a SIGTERM while it
waits prints it the same way and ends.

A second signal while quitting ends it at once: the first SIGTERM's save waits for the locked folder,
and a second SIGTERM ends the process by that signal. Two SIGINTs back to back also end it.

The folder opener started by "Reveal user preset folder" (a fake xdg-open on PATH that stays, as a file
manager does) outlives SIGINT to the application's process group, as Ctrl-C in a terminal sends it: it
runs in a session of its own with no descriptor of the application's beyond 0, 1 and 2.
"""
import fcntl
import os
import shutil
import signal
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from apptest import PATIENCE, VorrelsApp, fail, properties, read_settings, saved_state, settings_path, require_tools, require_x
from apptest import value, wait_until, write_file

APP = sys.argv[1]


class App(VorrelsApp):
    def __init__(self, home, stderr_apart=False):
        super().__init__(APP, home, stderr_apart=stderr_apart)


def state_text(settings):
    return ET.tostring(saved_state(settings), encoding="unicode")


def quit_and_read(how, quit, change=True):
    """Starts in a fresh HOME once it has painted, steps to the next preset, quits by the given action; the
    settings."""
    home = tempfile.mkdtemp(prefix="vorrels-signal-")
    app = None
    try:
        if change:
            # Clicked only once painted: a click before would make the changed sound the one it started with.
            small_file(home)
            app = start_painted(home)
        else:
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


def key_limit_file(home):
    """A settings file at the 4,096-key limit: the keys the start writes, and another program's. The
    quit's save adds the sound, leaves the last of the other program's keys out, and says so."""
    ours = value("audioSetup", "") + value("shouldMuteInput", "1") + value("windowX", "40") + value("windowY", "30")
    os.makedirs(os.path.dirname(settings_path(home)))
    write_file(os.path.dirname(settings_path(home)), "Vorrels.settings",
               properties(ours + "".join(value("other%04d" % i, "1") for i in range(4092))))


def small_file(home):
    os.makedirs(os.path.dirname(settings_path(home)))
    write_file(os.path.dirname(settings_path(home)), "Vorrels.settings", properties(value("shouldMuteInput", "1")))


def start_painted(home, stderr_apart=False):
    """The application started on the settings file in home once the editor has painted completely: the
    start then keeps the file as the last good copy, and takes the sound it shows as the one it started
    with (a click before could make the changed sound that one)."""
    app = App(home, stderr_apart=stderr_apart)
    wait_until(lambda: os.path.exists(settings_path(home) + ".backup"), PATIENCE,
               "the editor did not finish its first paint (no last good copy kept)")
    return app


class FolderLock:
    """Another program holding the lock on the settings folder (flock) from the moment the sound changed
    until the application ended: the quit's save waits for it, gives up and fails, as root too."""

    def __init__(self, home):
        self.folder = os.path.dirname(settings_path(home))
        self.descriptor = None

    def take(self):
        self.descriptor = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(self.descriptor, fcntl.LOCK_EX)

    def queued(self):
        """Whether a save waits in the folder's queue for the lock: a byte-range read lock on the folder
        (an open file description's, which names no process; the test holds none)."""
        info = os.stat(self.folder)
        inode = "%02x:%02x:%d" % (os.major(info.st_dev), os.minor(info.st_dev), info.st_ino)
        with open("/proc/locks") as f:
            return any(line.split()[1:6] == ["OFDLCK", "ADVISORY", "READ", "-1", inode] for line in f)

    def release(self):
        if self.descriptor is not None:
            os.close(self.descriptor)
            self.descriptor = None


# What a quit has to tell, each set up in a fresh HOME: before the start, and once the sound has changed.
# title: its message's; status: the exit status after a signal; words: what the message says.
TOLD_AT_QUIT = [
    ("a settings file at the 4,096-key limit", key_limit_file, None,
     "Settings left out", 0, ['left out "other4091"', "Vorrels.settings.original-"]),
    ("a save that fails (the settings folder locked by another program)", small_file, "lock",
     "Settings not saved", 1, ["could not save its settings", "stayed locked", "Changes since the last save are lost"]),
]


def our_lines(app):
    return [line for line in app.errors().splitlines() if line.startswith("Vorrels")]


def told_at_quit():
    """After a signal the quit's message goes to stderr as one line and the process ends by itself; the
    close button shows it and waits for its OK (or for a signal, which then prints it and ends)."""
    for case, before, after, title, status, words in TOLD_AT_QUIT:
        for how in ("SIGTERM", "close button, then OK", "close button, then SIGTERM"):
            home = tempfile.mkdtemp(prefix="vorrels-signal-")
            app, lock = None, FolderLock(home)
            try:
                before(home)
                app = start_painted(home, stderr_apart=True)
                app.next_preset()
                if after == "lock":
                    lock.take()
                what = "%s, %s" % (case, how)
                if how == "SIGTERM":
                    app.process.send_signal(signal.SIGTERM)
                    app.wait_quit(what, seconds=PATIENCE, expect_code=status)
                else:
                    app.click_close_button()
                    alert = app.wait_for(title, PATIENCE)
                    if alert is None:
                        fail("%s: no %r message" % (what, title))
                    if app.process.poll() is not None:
                        fail("%s: the application ended before its message was answered" % what)
                    if how.endswith("OK"):
                        app.close_message(alert, title)
                        app.wait_quit(what)
                        if our_lines(app):
                            fail("%s: the message also went to stderr: %r" % (what, app.errors()))
                        print("%s: the message shown, the quit waited for its OK" % what)
                        continue
                    app.process.send_signal(signal.SIGTERM)
                    app.wait_quit(what, seconds=PATIENCE, expect_code=status)

                lines = our_lines(app)
                head = "Vorrels, quitting on SIGTERM: %s. " % title
                if len(lines) != 1 or not lines[0].startswith(head) or any(w not in lines[0] for w in words):
                    fail("%s: stderr should hold one line %r... naming %s; it holds: %r"
                         % (what, head, words, app.errors()))
                if after != "lock" and "filterState" not in read_settings(home):
                    fail("%s: the sound was not saved" % what)
                print("%s: ended by itself with status %d, on stderr: %r" % (what, status, lines[0]))
                app = None
            finally:
                lock.release()
                if app is not None:
                    app.kill()
                shutil.rmtree(home, ignore_errors=True)


def second_signal_while_the_save_waits():
    """The first SIGTERM's save waits for the folder's lock, which another program holds until the process
    has ended: a second SIGTERM ends it at once, by that signal."""
    home = tempfile.mkdtemp(prefix="vorrels-signal-")
    app, lock = None, FolderLock(home)
    try:
        small_file(home)
        app = start_painted(home)
        app.next_preset()
        lock.take()
        app.process.send_signal(signal.SIGTERM)
        wait_until(lambda: lock.queued(), PATIENCE, "the save after SIGTERM did not wait for the lock")
        app.process.send_signal(signal.SIGTERM)
        app.wait_quit("a second SIGTERM", seconds=PATIENCE, expect_code=-signal.SIGTERM)
        app = None
        print("second signal: while the first one's save waited, a second SIGTERM ended it at once")
    finally:
        lock.release()
        if app is not None:
            app.kill()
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

    told_at_quit()
    second_signal_while_the_save_waits()
    two_signals_back_to_back()
    opener_outlives_ctrl_c()


main()
