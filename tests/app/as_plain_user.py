#!/usr/bin/env python3
"""Runs a test script of this folder, and the application it starts, as the plain user vorrels-user (made
with useradd when missing), so that what a test proves as root it proves for a user without root's rights
too. The script and its arguments follow; the display, as every environment variable, is kept.

Exit 77 (skipped), saying why, where the test does not run as root (it runs as a plain user already), there
is no setpriv, or that user cannot reach the script or the application.
"""
import os
import subprocess
import sys

from apptest import PLAIN_USER, plain_user


def main():
    script, app = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("SKIPPED: not root, so the test itself runs as a plain user")
        sys.exit(77)
    found, why = plain_user()
    if found is None:
        print("SKIPPED: " + why)
        sys.exit(77)
    _, prefix = found
    for path, test in ((script, "-r"), (app, "-x")):
        if os.path.exists(path) and subprocess.run([*prefix, "test", test, path]).returncode != 0:
            print("SKIPPED: %s cannot reach %s (a folder on its path is closed to other users)" % (PLAIN_USER, path))
            sys.exit(77)
    # A Python that user may run (this one may sit in root's home), for the script and the helpers it starts.
    python = next((p for p in (os.path.realpath(sys.executable), "/usr/bin/python3")
                   if subprocess.run([*prefix, "test", "-x", p]).returncode == 0), None)
    if python is None:
        print("SKIPPED: %s can run no Python here" % PLAIN_USER)
        sys.exit(77)
    # Python must not write its caches into the source tree as that user.
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    os.execvpe(prefix[0], [*prefix, python, script, *sys.argv[2:]], env)


main()
