#!/usr/bin/env python3
"""Runs a test script of this folder, and the application it starts, as the plain user vorrels-user (made
with useradd when missing), so that what a test proves as root it proves for a user without root's rights
too. The script, the application and the script's further arguments follow; the display, as every
environment variable but HOME and TMPDIR, is kept.

The user runs copies of the scripts and of the application's folder in a folder made for it
(apptest.PlainUserStage), so the test runs wherever the checkout lies, a clone under a folder closed to
other users among them; the copies go at the end. Cases that only root can set up are left to the
script's own run as root, which CTest registers beside this one.

Exit 77 (skipped) only where the test does not run as root: the script's own test runs as this user then.
"""
import os
import subprocess
import sys

from apptest import PlainUserStage, check_sanitized_build, fail, plain_user


def main():
    script, app = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("SKIPPED: not root, so the script's own test runs as a plain user already")
        sys.exit(77)
    check_sanitized_build(app)
    owner, prefix = plain_user()
    with PlainUserStage(owner, prefix) as stage:
        staged_app = stage.add_application(app)
        staged_script = stage.add_test_scripts(script)
        # A Python that user may run (this one may sit in root's home).
        python = next((p for p in (os.path.realpath(sys.executable), "/usr/bin/python3") if stage.reaches(p, "-x")),
                      None)
        if python is None:
            fail("%s can run no Python here" % owner.pw_name)
        # Python must not write caches beside the copied scripts as that user.
        env = stage.environment(PYTHONDONTWRITEBYTECODE="1", VORRELS_PLAIN_USER_RUN="1")
        print("as %s (uid %d), from %s" % (owner.pw_name, owner.pw_uid, stage.folder), flush=True)
        run = subprocess.run([*prefix, python, staged_script, staged_app, *sys.argv[3:]], env=env, cwd=stage.home)
    if run.returncode != 0:
        # A skip there (77) is a failure here: root's cases are left to root's run, so nothing may be missing.
        print("FAILED: the script as %s ended with status %d" % (owner.pw_name, run.returncode))
        sys.exit(1)


main()
