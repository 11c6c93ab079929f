#!/usr/bin/env python3
"""run.sh looks for the display before it installs or builds anything: without one it prints one line and
ends with status 1 at once; with one it goes on to the build.

The scripts run from a copy of the checkout's, with apt, dpkg-query, sudo and cmake replaced by stubs that
note each call; the test's own display (DISPLAY, from test.sh) is the one that is there.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = sys.argv[1]

STUB = """#!/bin/sh
echo "$(basename "$0") $*" >> "%s"
[ "$(basename "$0")" = dpkg-query ] && echo "install ok installed"
exit 0
"""


def fail(why):
    print("FAILED: " + why)
    sys.exit(1)


def unused_display():
    for number in range(907, 999):
        if not any(os.path.exists(p % number) for p in ("/tmp/.X%d-lock", "/tmp/.X11-unix/X%d")):
            return ":%d" % number
    fail("no unused display number")


def main():
    work = tempfile.mkdtemp()
    try:
        checkout = os.path.join(work, "checkout")
        os.makedirs(os.path.join(checkout, "scripts"))
        shutil.copy(os.path.join(ROOT, "run.sh"), checkout)
        shutil.copy(os.path.join(ROOT, "scripts", "common.sh"), os.path.join(checkout, "scripts"))
        stubs = os.path.join(work, "bin")
        os.makedirs(stubs)
        calls = os.path.join(work, "calls")
        for name in ("apt-get", "dpkg-query", "sudo", "cmake"):
            with open(os.path.join(stubs, name), "w") as f:
                f.write(STUB % calls)
            os.chmod(os.path.join(stubs, name), 0o755)

        def run(display):
            if os.path.exists(calls):
                os.remove(calls)
            env = dict(os.environ, PATH=stubs + ":" + os.environ["PATH"], VORRELS_BUILD_DIR=os.path.join(work, "b"))
            env.pop("DISPLAY", None)
            if display is not None:
                env["DISPLAY"] = display
            done = subprocess.run(["bash", os.path.join(checkout, "run.sh")], env=env, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=120)
            made = open(calls).read().split("\n") if os.path.exists(calls) else []
            return done, [c for c in made if c]

        planted = os.path.join(work, "planted")
        for display in (None, "", unused_display(), "a\nb:3", "$(touch %s):0" % planted, "`touch %s`:0" % planted):
            done, made = run(display)
            if os.path.exists(planted):
                fail("DISPLAY=%r ran a command" % display)
            lines = done.stderr.decode(errors="replace").splitlines()
            if done.returncode != 1 or len(lines) != 1 or made:
                fail("DISPLAY=%r: status %d, stderr %r, and it ran %r before saying so"
                     % (display, done.returncode, lines, made))
            if "Vorrels" not in lines[0] or "DISPLAY" not in lines[0]:
                fail("DISPLAY=%r: the line does not say what is missing: %r" % (display, lines[0]))
            print("DISPLAY=%r: %s" % (display, lines[0]))

        there = os.environ.get("DISPLAY", "")
        if not there:
            fail("the test needs the display test.sh starts")
        done, made = run(there)
        if not any(c.startswith("cmake") for c in made):
            fail("with the display %s there, run.sh did not go on to the build: %r, %r"
                 % (there, made, done.stderr.decode(errors="replace")))
        print("DISPLAY=%s: went on to build" % there)
    finally:
        shutil.rmtree(work)


main()
