#!/usr/bin/env python3
"""Without an X display the real application says why in one line and ends with status 1, and leaves the
user's files as they were.

Each case starts the application in a scratch HOME holding what its start would change: a damaged settings
file (the settings check would keep it aside), its last good copy (which would be put in its place) and a
temporary file left by a crashed preset save (which would be deleted). The HOME is compared, path by path
(kind, mode, bytes, modification time), before and after. Cases: DISPLAY unset, DISPLAY empty, DISPLAY
naming a display number where no X server runs, and one whose socket accepts the connection and never
answers (a hung or stopped server): the start ends by itself with its line, and a Ctrl-C while it waits
ends it at once.
Needs no display; runs everywhere.
"""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

from apptest import fail, properties, settings_path, value, write_file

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


def run_without_display(case, display, expected_words, interrupt_on=None):
    """interrupt_on: a listening socket; once the application has connected to it, it gets a Ctrl-C
    (SIGINT), and must end by it."""
    home = tempfile.mkdtemp(prefix="vorrels-nodisplay-")
    try:
        seed_home(home)
        before = snapshot(home)
        env = dict(os.environ, HOME=home)
        env.pop("DISPLAY", None)
        if display is not None:
            env["DISPLAY"] = display
        process = subprocess.Popen([APP], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   errors="replace")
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

        lines = [line for line in run.stderr.splitlines() if line.strip()]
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


def main():
    unused = unused_display()
    cases = [
        ("DISPLAY unset", None, ["DISPLAY is not set"]),
        ("DISPLAY empty", "", ["DISPLAY is not set"]),
        ("DISPLAY %s with no X server" % unused, unused, ['"%s"' % unused, "cannot open"]),
    ]
    for case, display, words in cases:
        run_without_display(case, display, words)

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

main()
