"""What the real-application tests share: X input through xdotool, the settings file and the state the
application stores in it (JUCE's own base64 of its state block), and the table of hostile XML texts."""
import atexit
import os
import pwd
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from hostile_xml import as_settings_file, for_the_application as hostile_texts  # noqa: E402, F401


def check_sanitized_build(app):
    """A test of the sanitized application (CTest sets VORRELS_SANITIZED) is skipped when the run left that
    build out (VORRELS_SANITIZED_APP=0: a build left from before may be stale), and fails where it is
    missing otherwise: test.sh always makes it."""
    if os.environ.get("VORRELS_SANITIZED") != "1":
        return
    if os.environ.get("VORRELS_SANITIZED_APP") == "0":
        print("SKIPPED: VORRELS_SANITIZED_APP=0 leaves out the sanitized build this test runs")
        sys.exit(77)
    if not os.path.exists(app):
        print("FAILED: no sanitized build of the application at %s: test.sh makes it (scripts/common.sh "
              "build_sanitized_app); VORRELS_SANITIZED_APP=0 leaves these tests out" % app)
        sys.exit(1)


if len(sys.argv) > 1:
    check_sanitized_build(sys.argv[1])

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def fail(message):
    print("FAILED: " + message)
    # Where in the script: the step that failed, and the ones that called it.
    print("".join(traceback.format_stack()[:-1][-4:]).rstrip())
    print(x_state())
    shots = os.environ.get("VORRELS_SHOTS")
    if shots and os.environ.get("DISPLAY"):  # the whole screen as it was, for a failure seen only in a log
        os.makedirs(shots, exist_ok=True)
        path = os.path.join(shots, "failed-%d.xwd" % os.getpid())
        with open(path, "wb") as f:
            subprocess.run(["xwd", "-root", "-silent"], stdout=f)
        print("the screen then: " + path)
    for app in RUNNING:  # what each application still running printed: a refusal, a report, a stall
        if app.process.poll() is None:
            print("application %d printed: %r" % (app.process.pid, app.output()[-1500:]))
    sys.exit(1)


def x_state():
    """What the display showed when a test failed: the focus and every visible window, newest last (a
    missed click or key shows here as a window that was not yet where the test took it to be)."""
    if not os.environ.get("DISPLAY"):
        return "(no display)"
    try:
        lines = ["the display then: focus on %s %r" % (focused_window() or "nothing",
                                                           xdotool("getwindowname", focused_window()))]
        for window in xdotool("search", "--onlyvisible", "--name", ".").split():
            lines.append("  window %s %r pid %s at %s" % (window, xdotool("getwindowname", window),
                                                         xdotool("getwindowpid", window) or "-",
                                                         window_geometry(window)))
        lines.append("  pointer %s" % xdotool("getmouselocation"))
        return "\n".join(lines)
    except Exception as error:  # the display itself may be what went away
        return "the display then: unreadable (%s)" % error


def xdotool(*args):
    try:
        return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=60).stdout.strip()
    except subprocess.TimeoutExpired:
        # "--sync" moves wait for the pointer to move, which a move to where it already is never does.
        fail("xdotool %s did not return within 60 s" % " ".join(args))


def juce_base64_encode(data):
    """JUCE's MemoryBlock::toBase64Encoding: "<size>.<6-bit groups, least significant first>"."""
    count = (len(data) * 8 + 5) // 6
    padded = data + b"\0" * (-len(data) % 3)
    chars = []
    for i in range(0, len(padded), 3):
        v = padded[i] | padded[i + 1] << 8 | padded[i + 2] << 16
        chars.extend(JUCE_BASE64[(v >> s) & 63] for s in (0, 6, 12, 18))
    return "%d.%s" % (len(data), "".join(chars[:count]))


def juce_base64_decode(text):
    size, _, chars = text.partition(".")
    out = bytearray()
    for i in range(0, len(chars), 4):
        v = 0
        for k, c in enumerate(chars[i : i + 4]):
            v |= JUCE_BASE64.index(c) << (6 * k)
        out += v.to_bytes(3, "little")
    return bytes(out[: int(size)])


def state_block(body):
    """A saved-state block around the given XML bytes, as the processor writes it."""
    return b"VC2!" + len(body).to_bytes(4, "little") + body + b"\0"


def properties(values):
    """A settings document as the wrapper writes one, around the given VALUE elements."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n%s</PROPERTIES>\n' % values).encode("utf-8")


def value(name, val):
    """One key of a settings document."""
    return '  <VALUE name="%s" val="%s"/>\n' % (name, val)


def settings_path(home):
    return os.path.join(home, ".config", "Vorrels.settings")


def read_settings(home):
    """The settings file's keys and values; empty when there is no file."""
    path = settings_path(home)
    if not os.path.exists(path):
        return {}
    return {v.get("name"): v.get("val") for v in ET.parse(path).getroot().iter("VALUE")}


def saved_state(settings):
    """The root element of the state stored in the settings."""
    block = juce_base64_decode(settings["filterState"])
    if block[:4] != b"VC2!":
        fail("the saved state is not a state block")
    length = int.from_bytes(block[4:8], "little")
    return ET.fromstring(block[8 : 8 + length].rstrip(b"\0").decode("utf-8"))


def window_geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in out.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def settled(window, seconds=60):
    """window once its place and size have held for a moment: a new window may still be moved onto the
    screen or framed by the window manager, and a click at its first place would miss."""
    deadline = time.time() + seconds
    try:
        last, same = window_geometry(window), 0
        while same < 4 and time.time() < deadline:
            time.sleep(0.1)
            now = window_geometry(window)
            same = same + 1 if now == last else 0
            last = now
    except Exception:
        pass  # gone meanwhile: the caller's next step says so
    return window


def wait_for_window(name, seconds=10):
    """The newest visible window whose title matches the pattern, or None after the given time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        ids = xdotool("search", "--onlyvisible", "--name", name).split()
        if ids:
            return ids[-1]
        time.sleep(0.1)
    return None


# The shortest time a test waits for an event before it calls it missing: a loaded machine (CI shares its
# cores and its disk) can take many seconds for a step that takes a moment here.
PATIENCE = 60


def wait_until(condition, seconds, what):
    """Polls condition until it gives a true value, which is returned; fails naming what did not happen
    (after seconds, and never before PATIENCE)."""
    seconds = max(seconds, PATIENCE)
    deadline = time.time() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.time() > deadline:
            fail("%s within %g s" % (what, seconds))
        time.sleep(0.05)


# What the sanitizers of the application built with AddressSanitizer and UndefinedBehaviorSanitizer say.
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")
# JUCE's own faults the undefined-behaviour checks let pass.
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sanitizers", "ubsan.supp")
SUPPRESSIONS_COPY = "ubsan.supp"
_test_folder = None
RUNNING = []  # the applications this test started


def test_folder():
    """A folder of this test's own that outlives the HOMEs it removes: the application's output and the
    sanitizers' reports, read as the test ends, and a copy of the suppressions they read."""
    global _test_folder
    if _test_folder is None:
        # In /tmp, not TMPDIR nor the checkout: the application may run as a plain user, who must reach
        # it wherever those lie.
        _test_folder = tempfile.mkdtemp(prefix="vorrels-app-test-", dir="/tmp")
        os.chmod(_test_folder, 0o1777)
        shutil.copyfile(SUPPRESSIONS, os.path.join(_test_folder, SUPPRESSIONS_COPY))
        os.chmod(os.path.join(_test_folder, SUPPRESSIONS_COPY), 0o644)
        atexit.register(_fail_on_sanitizer_reports)
    return _test_folder


def sanitizer_environment():
    """The options every start of the application runs with. They matter only to the sanitized build: the
    first report ends it (status 1), and is read from the test's folder as the test ends, since a status
    1 alone is what a test of a lost display expects. AddressSanitizer writes its reports to files there;
    the undefined-behaviour checks of a g++ build write theirs to the output, kept there too. Leaks are
    reported at the exit (none is suppressed: the libraries underneath leave none)."""
    # Both variables set the shared options, the one read last winning: log_path goes in both.
    common = "print_stacktrace=1:halt_on_error=1:log_path=" + os.path.join(test_folder(), "report")
    return {
        "ASAN_OPTIONS": common + ":abort_on_error=0:detect_leaks=1",
        "UBSAN_OPTIONS": common + ":suppressions=" + os.path.join(test_folder(), SUPPRESSIONS_COPY),
    }


def sanitizer_reports():
    """Every report the application's sanitizers made so far, as (file, text from the report on)."""
    found = []
    if _test_folder is not None:
        for name in sorted(set(os.listdir(_test_folder)) - {SUPPRESSIONS_COPY}):
            with open(os.path.join(_test_folder, name), errors="replace") as f:
                text = f.read()
            at = [text.find(report) for report in SANITIZER_REPORTS if report in text]
            if at:
                found.append((name, text[max(0, min(at) - 300):]))
    return found


def _fail_on_sanitizer_reports():
    """At the test's end, however it ended: any report fails it."""
    reports = sanitizer_reports()
    shutil.rmtree(_test_folder, ignore_errors=True)
    if reports:
        for name, text in reports:
            print("FAILED: a sanitizer reported (%s):\n%s" % (name, text[:8000]))
        sys.stdout.flush()
        os._exit(1)


class AppProcess:
    """The real application with a private HOME, its output kept in the test's folder, one file for each
    HOME. prefix: a command the application runs under (e.g. setpriv). With stderr_apart, its stderr is
    kept in a file of its own (errors())."""

    def __init__(self, app, home, prefix=(), stderr_apart=False):
        self.log_path = os.path.join(test_folder(), "app-%s.log" % os.path.realpath(home).strip("/").replace("/", "-"))
        self.log = open(self.log_path, "a")
        self.errors_path = self.log_path[: -len(".log")] + ".stderr" if stderr_apart else None
        errors = open(self.errors_path, "w") if stderr_apart else subprocess.STDOUT
        self.process = subprocess.Popen([*prefix, app], env=dict(os.environ, HOME=home, **sanitizer_environment()),
                                        stdout=self.log, stderr=errors)
        if stderr_apart:
            errors.close()
        RUNNING.append(self)

    def windows(self, title):
        """This process's visible windows whose title is exactly title."""
        ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()
        return [w for w in ids if xdotool("getwindowpid", w) == str(self.process.pid)]

    def wait_for(self, title, seconds):
        """The newest visible window of ours with this title, or None after the given time; fails when the
        application ends meanwhile."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.process.poll() is not None:
                fail("the application exited (code %s): %s" % (self.process.returncode, self.output()))
            ids = self.windows(title)
            if ids:
                return settled(ids[-1])
            time.sleep(0.05)
        return None

    def wait_gone(self, title, seconds):
        """Whether every window of ours with this title is gone within the given time."""
        deadline = time.time() + seconds
        while self.windows(title):
            if time.time() > deadline:
                return False
            time.sleep(0.05)
        return True

    def close_message(self, alert, title):
        """A real click on a message's only button, at the middle of its bottom row; waits until it is gone.
        A message that is mapped may not take clicks yet on a busy machine: a click nothing came of for a
        whole minute is made again."""
        for patience in (60, 60):
            xdotool("windowraise", alert)
            x, y, w, h = window_geometry(alert)
            xdotool("mousemove", "0", "0")  # a "--sync" move to where the pointer already is never returns
            xdotool("mousemove", "--sync", str(x + w // 2), str(y + h - 28))
            xdotool("click", "1")
            deadline = time.time() + patience
            while alert in self.windows(title):
                if time.time() > deadline:
                    break
                time.sleep(0.05)
            else:
                return
        fail("the message %r did not close on a click" % title)

    def quit_by_signal(self, after="Ctrl-C"):
        """Ctrl-C: the application ends by itself, with status 0, or 1 where it printed that its settings
        could not be saved (after a signal no message waits for a click)."""
        self.process.send_signal(signal.SIGINT)
        code = self.wait_quit(after, expect_code=None)
        if code == 1 and "Vorrels, quitting on SIGINT: Settings not saved." in self.output():
            return code
        if code != 0:
            fail("the application quit with code %d after %s: %s" % (code, after, self.output()))
        return code

    def output(self):
        """The end of what the application printed."""
        with open(self.log_path, errors="replace") as f:
            text = f.read()[-2000:]
        if self.errors_path is not None:
            text += "\nstderr: " + self.errors()[-2000:]
        return text

    def errors(self):
        """What the application wrote to its stderr (started with stderr_apart), as bytes decoded with
        escapes for what is not UTF-8."""
        with open(self.errors_path, "rb") as f:
            return f.read().decode("utf-8", "backslashreplace")

    def wait_quit(self, after, seconds=60, expect_code=0):
        """Waits for the application to end, fails when it does not or ends with another code than expected."""
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the application did not quit after %s" % after)
        if expect_code is not None and code != expect_code:
            fail("the application quit with code %d: %s" % (code, self.output()))
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def focus(window):
    """Gives the window the keyboard focus and waits until the X server reports it there."""
    xdotool("windowfocus", "--sync", window)
    wait_until(lambda: xdotool("getwindowfocus") == window, 5, "the window did not get the focus")


def press_until(window, key, condition, seconds, what):
    """Gives the window the focus and presses key until condition holds. JUCE takes the focus a moment
    after the X server reports it, and a key pressed before is lost: it is pressed again after a while
    without effect (so it suits keys whose effect shows within that while)."""
    focus(window)
    for _ in range(3):
        xdotool("key", "--clearmodifiers", key)
        deadline = time.time() + seconds / 3
        while time.time() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
    fail("%s within %g s" % (what, seconds))


# Our two menus, each four entries with 10 px separators between them in a 2 px border, drawn at the
# editor's scale: how many separators lie above each entry.
OPTIONS_MENU = (0, 1, 1, 2)  # Audio/MIDI Settings | Save current state, Load a saved state | Reset
PRESET_MENU = (0, 0, 1, 2)  # Save preset, Save preset as | Load preset from file | Reveal user preset folder


def menus():
    return xdotool("search", "--onlyvisible", "--name", "^menu$").split()


def move_and_click(x, y, button="1"):
    """A real click at a point of the screen (the pointer is moved away first: a "--sync" move to where it
    already is waits for a motion that never comes)."""
    xdotool("mousemove", "0", "0")
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", button)


def open_menu(click, what):
    """Makes the click that opens a menu; (the menu, when it was seen). A busy machine may take many seconds
    to show it. The click is made once: a click the application let pass is a fault of it."""
    click()
    deadline = time.time() + PATIENCE
    while time.time() < deadline:
        found = menus()
        if found:
            return found[-1], time.time()
        time.sleep(0.05)
    fail("%s: no menu a minute after the click" % what)


def choose_menu_entry(menu, opened, entry, separators, scale=1.0, chosen=lambda: False, what="the menu"):
    """Clicks entry (0 to 3) of the menu opened at that time, once it holds still (it may be laid out again
    after it is mapped); returns once it closed or chosen() holds. Keys would count from wherever the
    menu's pointer timer last put the highlight, which a busy machine delays."""
    mx, my, mw, mh = window_geometry(settled(menu))
    item = (mh - scale * (2 * 2 + 2 * 10)) / 4
    x, y = mx + mw // 2, round(my + scale * 2 + item * (entry + 0.5) + scale * 10 * separators[entry])
    # A menu takes no release in its first 250 ms (the press that opened it must not pick from it).
    time.sleep(max(0.0, opened + 0.35 - time.time()))
    move_and_click(x, y)
    deadline = time.time() + PATIENCE
    while time.time() < deadline and menu in menus() and not chosen():
        time.sleep(0.05)
    if not (chosen() or menu not in menus()):
        fail("%s stayed open a minute after a click on its entry %d" % (what, entry))


class WindowImage:
    """What the window shows now, read from the X server (xwd)."""

    def __init__(self, window):
        self.data = subprocess.run(["xwd", "-id", window, "-silent"], capture_output=True, timeout=PATIENCE).stdout
        if len(self.data) < 100:
            fail("xwd read no image of window %s" % window)
        fields = struct.unpack(">25I", self.data[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        self.bits_per_pixel, self.bytes_per_line, ncolours = fields[11], fields[12], fields[19]
        self.order = "little" if fields[7] == 0 else "big"  # 0: least significant byte first
        self.pixels_at = header_size + ncolours * 12

    def pixel(self, x, y):
        """The colour (r, g, b) at (x, y)."""
        size = self.bits_per_pixel // 8
        if size not in (3, 4) or not (0 <= x < self.width and 0 <= y < self.height):
            fail("cannot read pixel (%d, %d) of a %dx%d image at %d bits"
                 % (x, y, self.width, self.height, self.bits_per_pixel))
        at = self.pixels_at + y * self.bytes_per_line + x * size
        value = int.from_bytes(self.data[at : at + size], self.order)
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    def region(self, x, y, width, height):
        """The colours of a rectangle, row by row (a value to compare with another)."""
        return tuple(self.pixel(x + i, y + j) for j in range(height) for i in range(width))


def window_pixel(window, x, y):
    """The colour (r, g, b) shown at (x, y) inside the window, read from the X server (xwd)."""
    return WindowImage(window).pixel(x, y)


def root_only(case):
    """Whether a case that only root can set up (a mount, another user's files) runs here. Run by
    as_plain_user.py, whose script CTest also runs as root, the case is made in that run: left out here,
    and said so. Without root otherwise the test cannot be whole: it ends as skipped (77)."""
    if os.geteuid() == 0:
        return True
    if os.environ.get("VORRELS_PLAIN_USER_RUN") == "1":
        print("%s: needs root, made by this script's run as root" % case)
        return False
    print("SKIPPED: %s needs root, and this test does not run as root" % case)
    sys.exit(77)


def mount_tmpfs(folder, size="256k", mode=None):
    """Mounts a small tmpfs over folder (as root: see root_only), its top folder with mode (a tmpfs's own is
    1777, which root's start refuses for a home); fails the test where that fails."""
    options = "size=" + size + ("" if mode is None else ",mode=%o" % mode)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        fail("root could not mount a tmpfs on %s: %s" % (folder, mounted.stderr.strip()))


def unmount(folder):
    subprocess.run(["umount", folder], capture_output=True)


def fill_volume(folder, leave=4096):
    """Fills folder's volume through the file "filler" until only leave bytes are free; its path."""
    filler = os.path.join(folder, "filler")
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
    size = os.path.getsize(filler)
    os.truncate(filler, max(0, size - leave))
    return filler


# The plain user the tests run as beside root.
PLAIN_USER = "vorrels-user"


def plain_user():
    """As root: the plain user's entry and the prefix that runs a program as that user (made with useradd
    when missing). Fails where either cannot be had."""
    require_tools("setpriv")
    try:
        owner = pwd.getpwnam(PLAIN_USER)
    except KeyError:
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", PLAIN_USER],
                              capture_output=True, text=True)
        if made.returncode != 0:
            fail("useradd could not make the plain user %s: %s" % (PLAIN_USER, made.stderr.strip()))
        owner = pwd.getpwnam(PLAIN_USER)
    return owner, ("setpriv", "--reuid=%d" % owner.pw_uid, "--regid=%d" % owner.pw_gid, "--clear-groups")


TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class PlainUserStage:
    """A folder the plain user can reach wherever the checkout and the build lie (a clone under a folder
    closed to other users among them): made by root under /tmp, whose path anyone may pass, with copies
    of what that user runs and reads, and a HOME and a temporary folder of the user's own. Removed with
    all in it at the end. The checkout's folders and their parents are never opened to the user."""

    def __init__(self, owner, prefix):
        self.owner, self.prefix = owner, prefix

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="vorrels-plain-user-", dir="/tmp")
        os.chmod(self.folder, 0o755)
        self.home = self.own_folder("home")
        self.tmp = self.own_folder("tmp")
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def own_folder(self, name):
        """A folder of the plain user's own in the stage, closed to others."""
        path = os.path.join(self.folder, name)
        os.mkdir(path, 0o700)
        os.chown(path, self.owner.pw_uid, self.owner.pw_gid)
        return path

    def add_application(self, app):
        """A copy of the application's folder (the application and what it reads beside it: the factory
        presets' previews); the copy's path."""
        copy = os.path.join(self.folder, "application")
        shutil.copytree(os.path.dirname(os.path.abspath(app)), copy, symlinks=True)
        self.open_to_all(copy)
        return self.reachable(os.path.join(copy, os.path.basename(app)), "-x")

    def add_test_scripts(self, script):
        """A copy of the test scripts and what they read (tests/app, tests/support); the script's path in it."""
        for folder in ("app", "support"):
            shutil.copytree(os.path.join(TESTS, folder), os.path.join(self.folder, "tests", folder),
                            ignore=shutil.ignore_patterns("__pycache__", "*.cpp", "*.h"))
        self.open_to_all(os.path.join(self.folder, "tests"))
        return self.reachable(os.path.join(self.folder, "tests", "app", os.path.basename(script)), "-r")

    @staticmethod
    def open_to_all(folder):
        """Readable by all, programs runnable by all, whatever modes root's umask gave the originals."""
        os.chmod(folder, 0o755)
        for parent, names, files in os.walk(folder):
            for name in names:
                os.chmod(os.path.join(parent, name), 0o755)
            for name in files:
                path = os.path.join(parent, name)
                if not os.path.islink(path):
                    os.chmod(path, 0o755 if os.stat(path).st_mode & 0o111 else 0o644)

    def reaches(self, path, how):
        """Whether the plain user reaches path (test's -r or -x)."""
        return subprocess.run([*self.prefix, "test", how, path]).returncode == 0

    def reachable(self, path, how):
        """path, once the plain user is seen to reach it."""
        if not self.reaches(path, how):
            fail("%s cannot reach %s in the folder made for it" % (PLAIN_USER, path))
        return path

    def environment(self, **more):
        """The environment for the plain user: HOME and TMPDIR its own, an X authority file it can read."""
        env = dict(os.environ, HOME=self.home, TMPDIR=self.tmp, **more)
        authority = os.environ.get("XAUTHORITY") or os.path.join(os.environ.get("HOME", "/"), ".Xauthority")
        if os.path.isfile(authority):
            env["XAUTHORITY"] = os.path.join(self.home, ".Xauthority")
            shutil.copyfile(authority, env["XAUTHORITY"])
            os.chown(env["XAUTHORITY"], self.owner.pw_uid, self.owner.pw_gid)
            os.chmod(env["XAUTHORITY"], 0o600)
        return env


def require_tools(*tools):
    """Fails naming what is missing of the given programs (test.sh installs them all)."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        fail("%s not installed (test.sh installs it)" % ", ".join(missing))


def require_x():
    """Fails where there is no display, or no xdotool or xwd to drive and watch it: test.sh gives both."""
    if not os.environ.get("DISPLAY"):
        fail("no DISPLAY: test.sh starts an Xvfb; run CTest by hand under a display")
    require_tools("xdotool", "xwd")


def write_file(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def editor_frame(window):
    """The window's geometry and how the frame lays the editor out in it: (x, y, width, height, scale,
    border, title bar height). The editor is at one of its four scales; the frame adds a border all
    round and a title bar."""
    x, y, width, height = window_geometry(window)
    scale = min((0.75, 1.0, 1.25, 1.5), key=lambda s: abs(width - round(1100 * s) - 8))
    border = (width - round(1100 * scale)) // 2
    title_bar = height - round(680 * scale) - 2 * border
    return x, y, width, height, scale, border, title_bar


class VorrelsApp(AppProcess):
    """The application's editor window, driven as a user does: its preset menu, its file dialog (at
    scale 1.0), its close button (at any scale), and the notice it shows when a file is refused."""

    HOT = (0xFF, 0x3C, 0x77)  # the notice's stripe (theme "hot")
    NOTICE = (250, 588, 600, 48)  # the notice's bounds on the canvas
    NEXT_ARROW = (382, 32)  # the header's next arrow on the canvas
    PRESET_NAME = (160, 8, 190, 44)  # the preset's number and name in the header, between its arrows: x, y, w, h

    def __init__(self, app, home, prefix=(), stderr_apart=False):
        super().__init__(app, home, prefix, stderr_apart)
        self.window = self.wait_for("Vorrels", 60)
        if self.window is None:
            self.kill()
            fail("no Vorrels window within 60 s")

    # The frame's border and title bar, then the canvas.
    def canvas_point(self, x, y):
        wx, wy, width, height = window_geometry(self.window)
        border = (width - 1100) // 2
        title_bar = height - 680 - 2 * border
        return wx + border + x, wy + border + title_bar + y

    def click(self, x, y, button="1"):
        """A click at a point of the canvas."""
        move_and_click(*self.canvas_point(x, y), button=button)

    def preset_menu(self, entry):
        """Chooses entry 1 to 4 of the preset menu (a right click on the preset name) with a click."""
        menu, opened = open_menu(lambda: self.click(260, 41, button="3"), "the preset name's right click")
        choose_menu_entry(menu, opened, entry - 1, PRESET_MENU, self.scale(), what="the preset menu")

    def dialog(self, title):
        """Our dialog of this title once X has given it the focus: keys sent before would go to the window it
        blocks."""
        dialog = wait_until(lambda: (self.windows(title) or [None])[-1], PATIENCE, "no %r dialog" % title)
        wait_until(lambda: focused_window() == dialog, PATIENCE,
                   "the %r dialog did not get the focus (it is on %s)" % (title, focused_window()))
        return dialog

    def load_preset_file(self, path):
        """"Load preset from file...", the path typed into the file dialog's name box (it has the keys from
        the start), Return."""
        self.preset_menu(3)
        self.dialog("Load Vorrels preset")
        xdotool("type", "--delay", "5", path)
        xdotool("key", "Return", "Return")  # takes the typed path, then opens it
        wait_until(lambda: not self.windows("Load Vorrels preset"), 10, "the file dialog stayed open")

    def preset_name_shown(self):
        """The header's preset number and name as they look now (a value to compare with another)."""
        x, y = self.canvas_point(*self.PRESET_NAME[:2])
        wx, wy, _, _ = window_geometry(self.window)
        return WindowImage(self.window).region(x - wx, y - wy, *self.PRESET_NAME[2:])

    def next_preset(self):
        """A click on the header's next arrow; waits until the name it shows has changed, so that the
        application has taken the click (a signal or a display loss sent after it then comes after it)."""
        before = self.preset_name_shown()
        self.click(*self.NEXT_ARROW)
        return wait_until(lambda: (lambda shown: shown if shown != before else None)(self.preset_name_shown()),
                          20, "the next arrow did not change the preset name")

    def notice_shown(self):
        """Whether the notice's stripe is on screen now."""
        wx, wy, _, _ = window_geometry(self.window)
        x, y = self.canvas_point(self.NOTICE[0] + 2, self.NOTICE[1] + self.NOTICE[3] // 2)
        colour = window_pixel(self.window, x - wx, y - wy)
        return all(abs(a - b) <= 12 for a, b in zip(colour, self.HOT))

    def dismiss_notice(self):
        """A click on the notice, which closes it."""
        x, y, w, h = self.NOTICE
        self.click(x + w // 2, y + h // 2)
        wait_until(lambda: not self.notice_shown(), 5, "the notice stayed after a click on it")

    def scale(self):
        """The editor's display scale, read from the window's size."""
        return editor_frame(self.window)[4]

    def click_close_button(self):
        """A real click on the title bar's close button, at its right end, as a user closes the window."""
        x, y, width, height, _, border, title_bar = editor_frame(self.window)
        xdotool("windowraise", self.window)
        xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        xdotool("mousemove", "--sync", str(x + width - border - title_bar // 2), str(y + border + title_bar // 2))
        xdotool("click", "1")

    def close(self):
        """The title bar's close button: the application quits as from its menu, saving its state. A click
        that a window still settling (moved onto the screen, its frame arriving) let pass is made again
        at the window's new place."""
        for _ in range(2):
            self.click_close_button()
            try:
                self.process.wait(timeout=PATIENCE)
                break
            except subprocess.TimeoutExpired:
                pass
        self.wait_quit("its close button")


class WindowManagerDisplay:
    """A display of the test's own (Xvfb) with a real window manager (openbox) on it, set as DISPLAY
    while the block runs: the way users run the application, and nobody else's display is touched.
    size: the screen's "WIDTHxHEIGHT"; with window_manager False the display has none (X places and
    sizes windows exactly as asked). Fails when Xvfb or openbox is missing."""

    def __init__(self, size="1920x1200", window_manager=True):
        self.size = size
        self.window_manager = window_manager

    def __enter__(self):
        require_tools("Xvfb", "openbox", "xprop")
        number = 150
        while os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
            number += 1
        self.previous = os.environ.get("DISPLAY")
        self.display = ":%d" % number
        self.server = subprocess.Popen(["Xvfb", self.display, "-screen", "0", self.size + "x24", "-nolisten", "tcp",
                                        "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = self.display
        wait_until(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 20, "the display did not start")
        self.manager = None
        if not self.window_manager:
            return self
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                         capture_output=True, text=True).stdout,
                   20, "openbox did not start")
        return self

    def __exit__(self, *exc):
        for process in (self.manager, self.server):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        if self.previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.previous
        return False


class OwnXvfb:
    """A bare X server of the test's own (Xvfb), set as DISPLAY while the block runs, that the test may end
    under the application. It takes the first free number from 160 on: Xvfb tells on a pipe (-displayfd)
    when it accepts connections, and ends when the number is taken. Fails without Xvfb."""

    def __init__(self, size="1920x1200x24"):
        self.size = size
        self.server = None

    def __enter__(self):
        require_tools("Xvfb")
        self.previous = os.environ.get("DISPLAY")
        for number in range(160, 400):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            ready, told = os.pipe()
            server = subprocess.Popen(["Xvfb", ":%d" % number, "-displayfd", str(told), "-screen", "0", self.size,
                                       "-nolisten", "tcp", "-noreset"],
                                      pass_fds=(told,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(told)
            with os.fdopen(ready) as f:
                answer = f.readline().strip()  # the number once it accepts connections; nothing if it ended
            if answer == str(number):
                self.server = server
                self.display = ":%d" % number
                os.environ["DISPLAY"] = self.display
                return self
            server.wait()
        fail("no free display number for an Xvfb")

    def end(self, signal_number=signal.SIGTERM):
        """Ends the server with the given signal and waits until it is gone."""
        if self.server is not None and self.server.poll() is None:
            self.server.send_signal(signal_number)
            try:
                self.server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    def __exit__(self, *exc):
        self.end()
        if self.previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.previous
        return False


def focused_window():
    """The id of the window with the keyboard focus, as xdotool names windows (decimal)."""
    return xdotool("getwindowfocus", "-f")


def transient_for(window):
    """The window the given one is a dialog of (WM_TRANSIENT_FOR, decimal id), or None."""
    out = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], capture_output=True, text=True).stdout
    if "window id" not in out:
        return None
    return str(int(out.split("#")[-1].split(",")[0].strip(), 16))


def frame_extents(window):
    """The window manager's frame around the window (left, right, top, bottom); zeros without one."""
    out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    if "=" not in out:
        return 0, 0, 0, 0
    return tuple(int(v) for v in out.split("=")[1].split(","))


def outer_geometry(window):
    """The window with its frame, as it lies on the screen: (x, y, width, height)."""
    x, y, width, height = window_geometry(window)
    left, right, top, bottom = frame_extents(window)
    return x - left, y - top, width + left + right, height + top + bottom
