#!/usr/bin/env python3
"""Without an X display the real application says why in one line and ends with status 1, and leaves the
user's files as they were.

Each case starts the application in a scratch HOME holding what its start would change: a damaged settings
file (the settings check would keep it aside), its last good copy (which would be put in its place) and a
temporary file left by a crashed preset save (which would be deleted). The HOME is compared, path by path
(kind, mode, bytes, modification time), before and after. Cases: DISPLAY unset, DISPLAY empty, DISPLAY
naming a display number where no X server runs, and one whose socket accepts the connection and never
answers (a hung or stopped server): the start ends by itself with its line, and a Ctrl-C while it waits
ends it at once; one whose socket accepts the connection and closes it at once: no server answered. DISPLAY holding a newline, an escape or a byte that is not UTF-8: the line shows them
escaped, on that one line.
An X server of the test's own that requires authorization (Xvfb with -auth): with XAUTHORITY unset (no
~/.Xauthority, or one with a wrong key), naming a missing file or one with a wrong key, the one line
says that the server refused the connection, with its reason, and names the file the X library offered
it (or that none was): the X library's own lines are not beside it. With the right file it starts.
XAUTHORITY naming a pipe or /dev/zero, or ~/.Xauthority a pipe with XAUTHORITY unset (the X library would
wait on it): the start ends at once, its line naming the file and what it is.
Needs Xvfb and xauth.
"""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

from apptest import PATIENCE, fail, properties, settings_path, value, wait_for_window, write_file

APP = sys.argv[1]


def seed_home(home):
    config = os.path.dirname(settings_path(home))
    user_presets = os.path.join(config, "Vorrels", "User")
    os.makedirs(user_presets)
    good = properties(value("displayScale", "1.25"))
    write_file(config, "Vorrels.settings", good[: len(good) // 2])  # cut short: damaged
    write_file(config, "Vorrels.settings.backup", good)
    leftover = write_file(user_presets, ".Pad_tempa1B2c3.xml", b"<?xml")
    old = os.stat(leftover).st_mtime - 3600  # older than any save under way
    os.utime(leftover, (old, old))


def snapshot(home):
    """Every path under home with its kind, mode, modification time and the digest of its bytes."""
    seen = {}
    for folder, names, files in os.walk(home):
        for name in names + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            digest = ""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            seen[os.path.relpath(path, home)] = (info.st_mode, info.st_mtime_ns, info.st_size, digest)
    return seen


def unused_display():
    """A display number no X server listens on (neither its lock file nor its socket exists)."""
    for number in range(907, 999):
        if not any(os.path.exists(p % number) for p in ("/tmp/.X%d-lock", "/tmp/.X11-unix/X%d")):
            return ":%d" % number
    fail("no unused display number")


def run_without_display(case, display, expected_words, interrupt_on=None, xauthority=None, in_home=None):
    """interrupt_on: a listening socket; once the application has connected to it, it gets a Ctrl-C
    (SIGINT), and must end by it. xauthority: XAUTHORITY's value (unset when None); in_home(home): makes
    what the case needs in the HOME first. "HOME" in an expected word stands for the HOME."""
    home = tempfile.mkdtemp(prefix="vorrels-nodisplay-")
    try:
        seed_home(home)
        if in_home is not None:
            in_home(home)
        before = snapshot(home)
        env = dict(os.environ, HOME=home)
        env.pop("DISPLAY", None)
        env.pop("XAUTHORITY", None)
        if display is not None:
            env["DISPLAY"] = display
        if xauthority is not None:
            env["XAUTHORITY"] = xauthority
        if expected_words is not None:
            expected_words = [word.replace("HOME", home) for word in expected_words]
        process = subprocess.Popen([APP], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   errors="backslashreplace")
        if interrupt_on is not None:
            interrupt_on.settimeout(120)
            try:
                connection, _ = interrupt_on.accept()  # the start now waits for the server's answer
            except socket.timeout:
                process.kill()
                fail("%s: the application did not connect" % case)
            process.send_signal(signal.SIGINT)
        try:
            stdout, stderr = process.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            fail("%s: the application did not end" % case)
        run = subprocess.CompletedProcess([APP], process.returncode, stdout, stderr)
        if interrupt_on is not None:
            connection.close()
            if run.returncode != -signal.SIGINT:
                fail("%s: the application did not end by the Ctrl-C (status %d); stderr: %r"
                     % (case, run.returncode, run.stderr))
            expected_words = None

        lines = run.stderr.split("\n")[:-1] if run.stderr.endswith("\n") else run.stderr.split("\n")
        if expected_words is None:
            lines = ["ended by the Ctrl-C"]
        elif run.returncode != 1:
            fail("%s: exit status %d, expected 1; stderr: %r" % (case, run.returncode, run.stderr))
        elif len(lines) != 1 or any(word not in lines[0] for word in expected_words):
            fail("%s: stderr should be one line naming %s, it is: %r" % (case, expected_words, run.stderr))

        after = snapshot(home)
        if after != before:
            changed = sorted(set(before.items()) ^ set(after.items()))
            fail("%s: the user's files changed: %s" % (case, changed))
        print("%s: status %d, %r, the HOME left as it was" % (case, run.returncode, lines[0]))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def xauth_file(path, display, cookie):
    """An authorization file holding a key (MIT-MAGIC-COOKIE-1) for display."""
    made = subprocess.run(["xauth", "-q", "-f", path, "add", display, ".", cookie], capture_output=True, text=True)
    if made.returncode != 0:
        fail("xauth could not write %s: %s" % (path, made.stderr))
    return path


class AuthorizingXvfb:
    """An X server of the test's own (Xvfb) that lets in only clients that offer its key: the first free
    display number from 180 on, its key file made before it starts (-auth); Xvfb tells on a pipe
    (-displayfd) when it accepts connections."""

    def __enter__(self):
        for tool in ("Xvfb", "xauth"):
            if shutil.which(tool) is None:
                fail("no %s (test.sh installs it)" % tool)
        self.folder = tempfile.mkdtemp(prefix="vorrels-xauth-")
        self.cookie = os.urandom(16).hex()
        for number in range(180, 400):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            self.display = ":%d" % number
            self.key_file = xauth_file(os.path.join(self.folder, "server-%d" % number), self.display, self.cookie)
            ready, told = os.pipe()
            self.server = subprocess.Popen(["Xvfb", self.display, "-displayfd", str(told), "-auth", self.key_file,
                                            "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                           pass_fds=(told,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(told)
            with os.fdopen(ready) as f:
                answer = f.readline().strip()
            if answer == str(number):
                return self
            self.server.wait()
        fail("no free display number for an Xvfb")

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False


def starts_with_the_right_key(server):
    """XAUTHORITY naming the server's key file: the window opens, and nothing about the display is said."""
    case = "DISPLAY %s requiring authorization, XAUTHORITY naming the right key" % server.display
    home = tempfile.mkdtemp(prefix="vorrels-nodisplay-")
    saved = {name: os.environ.get(name) for name in ("DISPLAY", "XAUTHORITY")}
    process = None
    try:
        os.environ.update(DISPLAY=server.display, XAUTHORITY=server.key_file)  # for xdotool too
        process = subprocess.Popen([APP], env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, errors="backslashreplace")
        if wait_for_window("^Vorrels$", PATIENCE) is None:
            process.kill()
            fail("%s: no window; stderr: %r" % (case, process.communicate()[1]))
        process.send_signal(signal.SIGTERM)
        _, stderr = process.communicate(timeout=PATIENCE)
        if process.returncode != 0 or "display" in stderr:
            fail("%s: status %d after SIGTERM; stderr: %r" % (case, process.returncode, stderr))
        print("%s: the window opened" % case)
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        for name, old in saved.items():
            if old is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = old
        shutil.rmtree(home, ignore_errors=True)


def authorization_required():
    with AuthorizingXvfb() as server:
        display = server.display
        wrong = xauth_file(os.path.join(server.folder, "wrong"), display, os.urandom(16).hex())
        missing = os.path.join(server.folder, "missing")
        refused = ['"%s"' % display, "its server refused the connection"]
        no_key = refused + ['("Authorization required, but no authorization protocol specified")']
        bad_key = refused + ['("Invalid MIT-MAGIC-COOKIE-1 key")']

        pipe = os.path.join(server.folder, "pipe\nnamed")
        os.mkfifo(pipe)
        not_read = ['"%s"' % display, "that DISPLAY names: the authorization file"]

        def wrong_key_at_home(home):
            shutil.copyfile(wrong, os.path.join(home, ".Xauthority"))

        def pipe_at_home(home):
            os.mkfifo(os.path.join(home, ".Xauthority"))

        # case, XAUTHORITY, what the HOME holds, words of the line
        cases = [
            ("XAUTHORITY unset, no ~/.Xauthority", None, None,
             no_key + ['No authorization was offered: XAUTHORITY is not set, and "HOME/.Xauthority" does not exist.']),
            ("XAUTHORITY unset, a wrong key in ~/.Xauthority", None, wrong_key_at_home,
             bad_key + ['The authorization offered was looked up in "HOME/.Xauthority", as XAUTHORITY is not set.']),
            ("XAUTHORITY naming a file with a wrong key", wrong, None,
             bad_key + ['The authorization offered was looked up in "%s", the file XAUTHORITY names.' % wrong]),
            ("XAUTHORITY naming a missing file", missing, None,
             no_key + ['No authorization was offered: the file XAUTHORITY names, "%s", does not exist.' % missing]),
            ("XAUTHORITY empty", "", None, no_key + ["No authorization was offered: XAUTHORITY is set but empty."]),
            ("XAUTHORITY naming a pipe", pipe, None,
             not_read + ['"%s" that XAUTHORITY names is a pipe, not a file, and was not read.'
                         % pipe.replace("\n", "\\x0a")]),
            ("XAUTHORITY naming /dev/zero", "/dev/zero", None,
             not_read + ['"/dev/zero" that XAUTHORITY names is a character device, not a file, and was not read.']),
            ("XAUTHORITY unset, ~/.Xauthority a pipe", None, pipe_at_home,
             not_read + ['"HOME/.Xauthority" (XAUTHORITY is not set) is a pipe, not a file, and was not read.']),
        ]
        for case, xauthority, in_home, words in cases:
            run_without_display("DISPLAY %s requiring authorization, %s" % (display, case), display, words,
                                xauthority=xauthority, in_home=in_home)
        starts_with_the_right_key(server)


def main():
    unused = unused_display()
    cases = [
        ("DISPLAY unset", None, ["DISPLAY is not set"]),
        ("DISPLAY empty", "", ["DISPLAY is empty"]),
        ("DISPLAY %s with no X server" % unused, unused, ['"%s"' % unused, "cannot open"]),
        # Shown escaped on the one line: a newline, an escape sequence, a byte that is not UTF-8.
        ("DISPLAY holding a newline", unused + "\nnext", ['"%s\\x0anext"' % unused, "cannot open"]),
        ("DISPLAY holding an escape", unused + "\x1b[2J", ['"%s\\x1b[2J"' % unused, "cannot open"]),
        ("DISPLAY holding a byte that is not UTF-8", unused + "\udcff", ['"%s\\xff"' % unused, "cannot open"]),
    ]
    for case, display, words in cases:
        run_without_display(case, display, words)

    authorization_required()

    # A server that takes the connection and never answers: a socket that listens and reads nothing (a new
    # one for each case, so that no connection of the one before waits in it).
    silent = unused_display()
    path = "/tmp/.X11-unix/X%s" % silent[1:]
    for case, interrupt in (("DISPLAY %s whose server never answers" % silent, False),
                            ("DISPLAY %s whose server never answers, Ctrl-C" % silent, True)):
        try:
            os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
            server = socket.socket(socket.AF_UNIX)
            server.bind(path)
        except OSError as e:
            fail("%s: its socket cannot be made (%s)" % (case, e))
        try:
            server.listen(8)
            run_without_display(case, silent, None if interrupt else ['"%s"' % silent, "did not answer"],
                                interrupt_on=server if interrupt else None)
        finally:
            server.close()
            os.unlink(path)

    # A socket that accepts each connection and closes it at once: something listens, but no server answers.
    closing = unused_display()
    path = "/tmp/.X11-unix/X%s" % closing[1:]
    server = socket.socket(socket.AF_UNIX)
    try:
        server.bind(path)
        server.listen(8)
    except OSError as e:
        fail("a socket for %s cannot be made (%s)" % (closing, e))

    def close_each():
        while True:
            try:
                connection, _ = server.accept()
            except OSError:
                return  # the listening socket was shut down
            connection.close()

    closer = threading.Thread(target=close_each)
    closer.start()
    try:
        run_without_display("DISPLAY %s whose socket closes each connection" % closing, closing,
                            ['"%s" that DISPLAY names: no X server answered there.' % closing])
    finally:
        server.shutdown(socket.SHUT_RDWR)
        closer.join()
        server.close()
        os.unlink(path)

main()
