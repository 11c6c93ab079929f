#!/usr/bin/env python3
"""Without an X display the real application says why in one line and ends with status 1, and leaves the
user's files as they were.

Each case starts the application in a scratch HOME holding what its start would change: a damaged settings
file (the settings check would keep it aside), its last good copy (which would be put in its place) and a
temporary file left by a crashed preset save (which would be deleted). The HOME is compared, path by path
(kind, mode, bytes, modification time), before and after. Cases: DISPLAY unset, DISPLAY empty, and DISPLAY
naming a display number where no X server runs.
Needs no display; runs everywhere.
"""
import hashlib
import os
import shutil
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


def run_without_display(case, display, expected_words):
    home = tempfile.mkdtemp(prefix="vorrels-nodisplay-")
    try:
        seed_home(home)
        before = snapshot(home)
        env = dict(os.environ, HOME=home)
        env.pop("DISPLAY", None)
        if display is not None:
            env["DISPLAY"] = display
        try:
            run = subprocess.run([APP], env=env, capture_output=True, text=True, errors="replace", timeout=120)
        except subprocess.TimeoutExpired:
            fail("%s: the application did not end" % case)

        lines = [line for line in run.stderr.splitlines() if line.strip()]
        if run.returncode != 1:
            fail("%s: exit status %d, expected 1; stderr: %r" % (case, run.returncode, run.stderr))
        if len(lines) != 1 or any(word not in lines[0] for word in expected_words):
            fail("%s: stderr should be one line naming %s, it is: %r" % (case, expected_words, run.stderr))

        after = snapshot(home)
        if after != before:
            changed = sorted(set(before.items()) ^ set(after.items()))
            fail("%s: the user's files changed: %s" % (case, changed))
        print("%s: status 1, %r, the HOME left as it was" % (case, lines[0]))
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


main()
