#!/usr/bin/env python3
"""The README's package lists name exactly what run.sh and test.sh install: the bullets after "`run.sh`
installs" hold BUILD_PACKAGES, those after "`test.sh` adds" hold TEST_PACKAGES (scripts/common.sh)."""
import re
import subprocess
import sys

ROOT = sys.argv[1]


def installed_by(array):
    out = subprocess.run(["bash", "-c", 'source scripts/common.sh && printf "%s\\n" "${' + array + '[@]}"'],
                         cwd=ROOT, capture_output=True, text=True, check=True).stdout
    return set(out.split())


def listed_after(readme, opening):
    """The package names in backticks, outside parentheses, of the bullet list that follows the paragraph opening with opening."""
    start = readme.index(opening)
    bullets = re.search(r"\n\n((?:- .*\n(?:  .*\n)*)+)", readme[start:])
    # Tools a package brings are named in parentheses beside it.
    text = re.sub(r"\([^()]*\)", "", bullets.group(1))
    names = re.findall(r"`([^`]+)`", text)
    return {n for n in names if re.fullmatch(r"[a-z0-9][a-z0-9+.-]+", n)}


def main():
    readme = open(ROOT + "/README.md", encoding="utf-8").read()
    wrong = []
    for opening, array in (("`run.sh` installs", "BUILD_PACKAGES"), ("`test.sh` adds", "TEST_PACKAGES")):
        listed, installed = listed_after(readme, opening), installed_by(array)
        if listed - installed:
            wrong.append("the README lists under %s what it does not install: %s" % (opening, sorted(listed - installed)))
        if installed - listed:
            wrong.append("the README does not list under %s: %s" % (opening, sorted(installed - listed)))
    if wrong:
        print("FAILED: " + "; ".join(wrong))
        sys.exit(1)
    print("the README's package lists match the scripts")


main()
