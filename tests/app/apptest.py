"""What the real-application tests share: X input through xdotool, the settings file and the state the
application stores in it (JUCE's own base64 of its state block)."""
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20).stdout.strip()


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


def wait_for_window(name, seconds=10):
    """The newest visible window whose title matches the pattern, or None after the given time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        ids = xdotool("search", "--onlyvisible", "--name", name).split()
        if ids:
            return ids[-1]
        time.sleep(0.1)
    return None


class AppProcess:
    """The real application with a private HOME, its output kept in HOME/app.log."""

    def __init__(self, app, home):
        self.log_path = os.path.join(home, "app.log")
        self.log = open(self.log_path, "a")
        self.process = subprocess.Popen([app], env=dict(os.environ, HOME=home), stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def output(self):
        """The end of what the application printed."""
        with open(self.log_path, errors="replace") as f:
            return f.read()[-2000:]

    def wait_quit(self, after, seconds=15, expect_code=0):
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


def skip_without_x():
    """Exits as skipped (77) where there is no display or no xdotool to drive it."""
    if not os.environ.get("DISPLAY") or shutil.which("xdotool") is None:
        print("no display or no xdotool: skipped")
        sys.exit(77)


def write_file(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


class WindowManagerDisplay:
    """A display of the test's own (Xvfb) with a real window manager (openbox) on it, set as DISPLAY
    while the block runs: the way users run the application, and nobody else's display is touched.
    Exits as skipped (77) when Xvfb or openbox is missing."""

    def __enter__(self):
        for tool in ("Xvfb", "openbox", "xprop"):
            if shutil.which(tool) is None:
                print("no %s: skipped" % tool)
                sys.exit(77)
        number = 150
        while os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
            number += 1
        self.previous = os.environ.get("DISPLAY")
        self.display = ":%d" % number
        self.server = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                                        "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = self.display
        self._wait(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), "the display did not start")
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self._wait(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                         capture_output=True, text=True).stdout,
                   "openbox did not start")
        return self

    def __exit__(self, *exc):
        for process in (self.manager, self.server):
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

    def _wait(self, condition, problem, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        fail(problem)


def focused_window():
    """The id of the window with the keyboard focus, as xdotool names windows (decimal)."""
    return xdotool("getwindowfocus", "-f")


def transient_for(window):
    """The window the given one is a dialog of (WM_TRANSIENT_FOR, decimal id), or None."""
    out = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], capture_output=True, text=True).stdout
    if "window id" not in out:
        return None
    return str(int(out.split("#")[-1].split(",")[0].strip(), 16))
