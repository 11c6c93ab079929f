#!/usr/bin/env python3
"""Root with HOME at a plain user's home (sudo -E, su without "-") does not start: the real application
prints one line naming the user and the way out (sudo -H, su -), ends with status 1, and leaves the home
byte for byte as it was, with no ~/.cache made (JUCE's display-scale query, gsettings, would make
~/.cache/dconf there), before anything under the home is read.

Cases: the user has linked ~/.config/Vorrels.settings to a file of root's (a start that read it would call
that file damaged and set it aside), which must be left as it was too; and a home with nothing in it (the
first start, where the quit's save would make the user's files root's). Runs the application under the
test's display, so that a start that is not refused shows its window, and fails on it.
Root only: skipped otherwise, since only root can run as root with another user's home.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

from apptest import PLAIN_USER, fail, plain_user, settings_path, test_folder, wait_until, xdotool

APP = sys.argv[1]
ROOTS_TEXT = b"# a file of root's that no start of Vorrels may touch\n"


def snapshot(folder):
    """Every path under folder (the folder too) with its kind, mode, owner, modification time and what it
    holds (a link's text, a file's digest)."""
    seen = {}
    for parent, names, files in os.walk(folder):
        for path in [parent] + [os.path.join(parent, n) for n in names + files]:
            info = os.lstat(path)
            held = ""
            if os.path.islink(path):
                held = os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    held = hashlib.sha256(f.read()).hexdigest()
            seen[os.path.relpath(path, folder)] = (info.st_mode, info.st_uid, info.st_gid, info.st_mtime_ns,
                                                   info.st_ino, held)
    return seen


def users_home(user, link_to=None):
    home = tempfile.mkdtemp(prefix="vorrels-users-home-")
    if link_to is not None:
        os.makedirs(os.path.dirname(settings_path(home)))
        os.symlink(link_to, settings_path(home))
    for parent, names, files in os.walk(home):
        for path in [parent] + [os.path.join(parent, n) for n in names + files]:
            os.lchown(path, user.pw_uid, user.pw_gid)
    return home


def start_as_root(case, home, cwd=None):
    """The application as root with this HOME; its exit status and what it wrote to stderr."""
    env = dict(os.environ, HOME=home)
    env.pop("XDG_RUNTIME_DIR", None)  # where dconf's folder goes under ~/.cache
    err_path = os.path.join(test_folder(), "stderr-%d" % len(os.listdir(test_folder())))
    with open(err_path, "wb") as err:
        process = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=err, cwd=cwd)
    try:
        # It ends by itself, or shows its window: a start that was not refused.
        ended = wait_until(lambda: "ended" if process.poll() is not None
                           else "window" if xdotool("search", "--onlyvisible", "--pid", str(process.pid)) else None,
                           60, "%s: the application neither ended nor showed a window" % case)
        if ended == "window":
            fail("%s: root started with %s's home and showed its window" % (case, PLAIN_USER))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    with open(err_path, "rb") as f:
        return process.returncode, f.read().decode("utf-8", "replace")


def main():
    if os.geteuid() != 0:
        print("SKIPPED: not root")
        sys.exit(77)
    user, _ = plain_user()

    roots = tempfile.mkdtemp(prefix="vorrels-roots-")
    roots_file = os.path.join(roots, "some.conf")
    with open(roots_file, "wb") as f:
        f.write(ROOTS_TEXT)
    homes = []
    try:
        for case, link_to in (("~/.config/Vorrels.settings a link to a file of root's", roots_file),
                              ("an empty home", None)):
            home = users_home(user, link_to)
            homes.append(home)
            before, roots_before = snapshot(home), snapshot(roots)

            status, err = start_as_root(case, home)
            lines = [line for line in err.splitlines() if line.strip()]
            if status != 1:
                fail("%s: exit status %d, expected 1; stderr: %r" % (case, status, err))
            if len(lines) != 1 or any(word not in lines[0] for word in (home, PLAIN_USER, "sudo -H", "su -")):
                fail("%s: stderr should be one line naming the home, %s and the way out; it is: %r"
                     % (case, PLAIN_USER, err))
            if snapshot(home) != before:
                changed = sorted(set(before.items()) ^ set(snapshot(home).items()))
                fail("%s: the user's home changed: %s" % (case, changed))
            if snapshot(roots) != roots_before:
                fail("%s: root's file changed: %s" % (case, sorted(os.listdir(roots))))
            print("%s: status 1, %r; the home and root's file left as they were" % (case, lines[0]))

        # A HOME the framework reads as another folder ("~" without end, "~name" as that user's home), from a
        # working folder where gsettings would make "~/.cache": refused in one line, nothing made.
        here = tempfile.mkdtemp(prefix="vorrels-cwd-")
        homes.append(here)
        for home in ("~", "~" + PLAIN_USER, "~%s/sub" % PLAIN_USER, "relative/home"):
            case = "HOME=%s" % home
            status, err = start_as_root(case, home, cwd=here)
            lines = [line for line in err.splitlines() if line.strip()]
            if status != 1 or len(lines) != 1 or "not a full path" not in lines[0] or home not in lines[0]:
                fail("%s: expected status 1 and one line saying it is not a full path; status %d, stderr %r"
                     % (case, status, err))
            if os.listdir(here):
                fail("%s: the start made %s in its working folder" % (case, os.listdir(here)))
            print("%s: status 1, %r" % (case, lines[0]))
    finally:
        for folder in homes + [roots]:
            shutil.rmtree(folder, ignore_errors=True)


main()
