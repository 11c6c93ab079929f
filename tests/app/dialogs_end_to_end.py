#!/usr/bin/env python3
"""Our dialogs in the real application, driven by real X input.

"bare" (the test display, no window manager): after each of the wrapper's dialogs ("Audio/MIDI
Settings...", "Save current state...", "Load a saved state...") is closed with Escape, Ctrl + or Ctrl -
scales the window with no click in between. Under LeakSanitizer (preloaded where liblsan is installed),
quitting at once after a dialog closed, or by SIGTERM while one is open, leaks nothing.

"openbox" (a display of its own with openbox on it): "Save preset as..." with a name typed as soon as
the dialog shows and Return, twenty times: each file and the saved preset carry the typed name. The same
after Alt+Tab from the dialog to our window, and to another application and back: the first key reaches
the field. Escape and a click into another application at once: the focus stays there. A detour into
another application and back to the dialog, then Escape: the focus is back on our window and Ctrl +
works. Every dialog is a dialog of our window for the window manager (WM_TRANSIENT_FOR) and at display
scale 150 % is drawn at 150 %.
Fails without a display, xdotool, Xvfb or openbox (test.sh gives them all).
"""
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from apptest import (OPTIONS_MENU, PRESET_MENU, AppProcess, WindowManagerDisplay, choose_menu_entry, fail,
                     focused_window, move_and_click, open_menu, read_settings, saved_state, settled, require_tools, require_x,
                     transient_for,
                     window_geometry, xdotool)

APP = sys.argv[1]
MODE = sys.argv[2]
STARTED = []
SHOTS = os.environ.get("VORRELS_E2E_SHOTS")  # optional folder for a screenshot of a failure


def windows(title):
    return xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()


def wait_until(condition, problem, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    if SHOTS:
        xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
        subprocess.run(["/usr/bin/convert", "xwd:-", os.path.join(SHOTS, "failed.png")], input=xwd)
    fail(problem)


class App(AppProcess):
    def __init__(self, home, prefix=()):
        super().__init__(APP, home, prefix)
        STARTED.append(self)
        self.window = settled(wait_until(lambda: (windows("Vorrels") or [None])[-1], "no Vorrels window within 60 s"))
        _, _, width, height = window_geometry(self.window)
        # The editor plus the wrapper's own frame: a border all round and a title bar.
        self.border = (width - 1100) // 2
        self.title_bar = height - 680 - 2 * self.border
        xdotool("windowfocus", "--sync", self.window)
        wait_until(lambda: focused_window() == self.window, "our window never got the focus")

    def at(self, x, y, scale):
        """A point of the logical canvas in screen coordinates."""
        wx, wy, _, _ = window_geometry(self.window)
        return wx + self.border + round(x * scale), wy + self.border + self.title_bar + round(y * scale)

    def click_at(self, x, y, button="1"):
        move_and_click(x, y, button)

    def dialog(self, title):
        return wait_until(lambda: (windows(title) or [None])[-1], "no %r dialog" % title)

    def escape(self, dialog):
        """Escape to a dialog once X has given it the keyboard focus: a key sent in the moment before goes
        to the window the dialog blocks, and is lost."""
        wait_until(lambda: focused_window() == dialog,
                   "the dialog %s did not get the focus (it is on %s)" % (dialog, focused_window()))
        xdotool("key", "Escape")

    def closed(self, title):
        wait_until(lambda: not windows(title), "the %r dialog stayed open" % title)

    def scale_with(self, keys, scale, after):
        # The keys go where X has the focus: first it must be back on our window, with no click.
        wait_until(lambda: focused_window() == self.window,
                   "the focus is on %s, not back on our window, %s" % (focused_window(), after))
        xdotool("key", "--clearmodifiers", keys)
        width = round(1100 * scale) + 2 * self.border
        wait_until(lambda: window_geometry(self.window)[2] == width,
                   "Ctrl %s did not scale the window to %d wide %s (focus on %s, ours %s)"
                   % (keys[-4:], width, after, focused_window(), self.window))

    def pick(self, click, entry, separators, scale, title):
        """Opens a menu with the click, clicks its entry (0 to 3); returns the dialog the entry opens (the
        menu closes as soon as a click has chosen it; its dialog may follow much later on a busy machine)."""
        menu, opened = open_menu(click, "the menu for %r" % title)
        choose_menu_entry(menu, opened, entry, separators, scale, chosen=lambda: windows(title),
                          what="the menu for %r" % title)
        return wait_until(lambda: (windows(title) or [None])[-1], "no %r dialog from its menu entry" % title)

    def options(self, entry, title):
        """The title bar's "Options" menu, drawn at 100 %."""
        def click():
            wx, wy, _, _ = window_geometry(self.window)
            self.click_at(wx + 30, wy + self.border + self.title_bar // 2)
        return self.pick(click, entry, OPTIONS_MENU, 1.0, title)

    def save_as_menu(self, scale):
        """The preset menu (a right click on the preset name), drawn at the editor's scale: "Save preset as..."."""
        return self.pick(lambda: self.click_at(*self.at(260, 41, scale), button="3"), 1, PRESET_MENU, scale, "Save preset")

    def quit(self):
        wx, wy, width, _ = window_geometry(self.window)
        self.click_at(wx + width - self.border - self.title_bar // 2, wy + self.border + self.title_bar // 2)
        self.wait_quit("its close button", expect_code=None)


def bare(home):
    app = App(home)
    scale, keys = 1.0, "ctrl+plus"
    for entry, title in ((0, "Audio/MIDI Settings"), (1, "Save current state"), (2, "Load a saved state")):
        app.escape(app.options(entry, title))
        app.closed(title)
        scale = 1.25 if keys == "ctrl+plus" else 1.0
        app.scale_with(keys, scale, "after the %r dialog closed with Escape" % title)
        keys = "ctrl+minus" if keys == "ctrl+plus" else "ctrl+plus"
    app.quit()
    print("bare: Ctrl + and Ctrl - work right after each of the wrapper's dialogs")


def no_leak_at_quit(home):
    """Quitting right after a dialog closed, or by a signal while one is open, leaves no object behind:
    LeakSanitizer, preloaded into the application, reports at its exit what nothing points to any more."""
    lsan = ctypes.util.find_library("lsan")
    if lsan is None:
        fail("no LeakSanitizer library (liblsan, which g++ brings)")

    def close_then_quit(open_dialog, title):
        def run(app):
            app.escape(open_dialog(app))
            app.closed(title)
            app.quit()
        return run

    def signal_while_open(app):
        app.save_as_menu(1.0)
        app.process.send_signal(signal.SIGTERM)
        app.wait_quit("SIGTERM with a dialog open", expect_code=None)

    for what, run in (("Save preset closed, the close button at once",
                       close_then_quit(lambda app: app.save_as_menu(1.0), "Save preset")),
                      ("Audio/MIDI Settings closed, the close button at once",
                       close_then_quit(lambda app: app.options(0, "Audio/MIDI Settings"), "Audio/MIDI Settings")),
                      ("SIGTERM while Save preset is open", signal_while_open)):
        app = App(tempfile.mkdtemp(dir=home), prefix=("env", "LD_PRELOAD=" + lsan, "LSAN_OPTIONS=exitcode=23"))
        with open("/proc/%d/maps" % app.process.pid) as maps:
            if "liblsan" not in maps.read():
                fail("LeakSanitizer was not loaded into the application")
        run(app)
        with open(app.log_path, errors="replace") as log:
            report = log.read()
        if "LeakSanitizer has encountered a fatal error" in report:
            fail("LeakSanitizer could not run in the application: %s" % report[-1500:])
        # Each leak with the stack it was allocated from; one with a frame of ours is ours. The system's
        # libraries may leak on some machines (sound servers' plug-ins): told, not failed.
        leaks = re.split(r"\n(?=(?:Direct|Indirect) leak of )", report)[1:]
        ours = [leak for leak in leaks if "vorrels::" in leak]
        if ours:
            fail("%s: LeakSanitizer found %d leak(s) of ours:\n%s" % (what, len(ours), "\n".join(ours)[:3000]))
        if leaks:
            print("%s: %d leak(s) in the system's libraries, none of ours" % (what, len(leaks)))
    print("bare: no leak when quitting right after a dialog closed, or by a signal while one is open")


def under_openbox(home):
    app = App(home)
    user_folder = os.path.join(home, ".config", "Vorrels", "User")

    def save_as(name, what, before_typing=None):
        """"Save preset as...", the name typed and Return: the file and the preset carry the name."""
        dialog = app.save_as_menu(1.0)
        if transient_for(dialog) != app.window:
            fail("the Save preset dialog is not a dialog of our window (WM_TRANSIENT_FOR %s)" % transient_for(dialog))
        if before_typing is not None:
            before_typing(dialog)
        xdotool("type", "--delay", "20", name)
        xdotool("key", "Return")
        wait_until(lambda: not windows("Save preset"), "%s: Return did not close the dialog (%r typed)" % (what, name))
        path = os.path.join(user_folder, name + ".xml")
        wait_until(lambda: os.path.exists(path), "%s: no file %r; the folder holds %s"
                   % (what, name, sorted(os.listdir(user_folder)) if os.path.isdir(user_folder) else "nothing"))
        shown = wait_until(lambda: ET.parse(path).getroot().get("displayName"), "no name in %s" % path)
        if shown != name:
            fail("%s: the file of %r carries the name %r" % (what, name, shown))
        return name

    def expect_files(names):
        if sorted(os.listdir(user_folder)) != sorted(name + ".xml" for name in names):
            fail("the user folder holds %s" % sorted(os.listdir(user_folder)))

    # Twenty names typed as soon as the dialog shows, no click into its field.
    names = ["Night Pad %d" % (i + 1) for i in range(20)]
    for i, name in enumerate(names):
        last_name = save_as(name, "try %d" % (i + 1))
    expect_files(names)

    # Another application, clear of our window at 100 % (centred on the screen).
    other = subprocess.Popen(["xev", "-geometry", "200x200+1650+950"], stdout=subprocess.DEVNULL)
    try:
        other_window = wait_until(lambda: (windows("Event Tester") or [None])[-1], "the other application did not open")
        ox, oy, ow, oh = window_geometry(other_window)
        xdotool("windowfocus", "--sync", app.window)
        wait_until(lambda: focused_window() == app.window, "our window did not take the focus back from xev")

        # Alt+Tab while the dialog is open, to our window or to another application and back, then the
        # name: the window manager takes the release of Alt, and the first key came as Alt+key (lost,
        # and Return no longer pressed the dialog's button).
        def alt_tab_to_our_window(dialog):
            # The focus moves from the dialog to our window once the window manager has ended the Alt+Tab
            # (it took the keys until then); the keys then go on to the dialog.
            wait_until(lambda: focused_window() == dialog, "the dialog did not get the focus before Alt+Tab")
            xdotool("key", "alt+Tab")
            wait_until(lambda: focused_window() == app.window, "Alt+Tab from the dialog did not go to our window")

        def alt_tab_away_and_back(dialog):
            xdotool("keydown", "alt", "key", "Tab", "key", "Tab", "keyup", "alt")
            wait_until(lambda: focused_window() == other_window, "Alt+Tab+Tab did not reach the other application")
            xdotool("key", "alt+Tab")
            wait_until(lambda: focused_window() in (dialog, app.window), "Alt+Tab did not come back to our window")
            time.sleep(0.3)

        for i, before_typing in enumerate((alt_tab_to_our_window, alt_tab_to_our_window, alt_tab_away_and_back)):
            last_name = save_as("Alt Tab %d" % (i + 1), "after %s" % before_typing.__name__.replace("_", " "),
                                before_typing)
            names.append(last_name)
        expect_files(names)

        # Escape, and the user goes to another application at once: the focus is left there.
        app.escape(app.save_as_menu(1.0))
        app.closed("Save preset")
        app.click_at(ox + ow // 2, oy + oh // 2)
        wait_until(lambda: focused_window() == other_window,
                   "a click right after the dialog closed did not focus the other application (focus on %s, ours %s)"
                   % (focused_window(), app.window))
        deadline = time.time() + 1.5
        while time.time() < deadline:
            if focused_window() != other_window:
                fail("the focus went from the other application to %s after a dialog closed" % focused_window())
            time.sleep(0.05)

        # A detour into another application while the dialog is open, back on the dialog, Escape.
        dialog = app.save_as_menu(1.0)
        app.click_at(ox + ow // 2, oy + oh // 2)
        wait_until(lambda: focused_window() == other_window, "a click did not focus the other application")
        dx, dy, dw, _ = window_geometry(dialog)
        app.click_at(dx + dw // 2, dy + 12)  # the dialog's title, drawn inside it
        wait_until(lambda: focused_window() == dialog, "a click did not focus the dialog again")
        xdotool("key", "Escape")
        app.closed("Save preset")
        wait_until(lambda: focused_window() == app.window,
                   "after the detour and Escape the focus is on %s, not on our window" % focused_window())
        app.scale_with("ctrl+plus", 1.25, "after the detour and Escape")
        # At 150 % the window is wider than the screen's room to its right.
        xdotool("windowmove", "--sync", app.window, "0", "0")
        app.scale_with("ctrl+plus", 1.5, "(to 150 %)")
    finally:
        other.terminate()
        other.wait()

    # At 150 % every dialog is drawn at 150 % and is a dialog of our window.
    dialog = app.save_as_menu(1.5)
    _, _, width, height = window_geometry(dialog)
    if width < 350 * 1.5 * 0.95:
        fail("at 150 %% the Save preset dialog is %d x %d" % (width, height))
    app.escape(dialog)
    app.closed("Save preset")
    for entry, title, least_width in ((0, "Audio/MIDI Settings", 500), (1, "Save current state", 600),
                                      (2, "Load a saved state", 600)):
        dialog = app.options(entry, title)
        if transient_for(dialog) != app.window:
            fail("the %r dialog is not a dialog of our window" % title)
        _, _, width, height = window_geometry(dialog)
        if width < least_width * 1.5 * 0.95:
            fail("at 150 %% the %r dialog is %d x %d" % (title, width, height))
        app.escape(dialog)
        app.closed(title)
    app.quit()

    presets = saved_state(read_settings(home)).find("UISTATE")
    if presets is None or presets.get("presetName") != last_name:
        fail("the saved preset is %r, expected the last name typed, %r"
             % (presets.get("presetName") if presets is not None else None, last_name))
    print("openbox: twenty names typed at once saved, every key after Alt+Tab reaches the dialog, the focus "
          "left to another application and back after a detour and Escape, every dialog ours and at 150 %")


def main():
    if MODE != "openbox":
        require_x()
    else:
        require_tools("xdotool")
    home = tempfile.mkdtemp(prefix="vorrels-dialogs-")
    try:
        if MODE == "openbox":
            with WindowManagerDisplay():
                under_openbox(home)
        else:
            bare(home)
            no_leak_at_quit(home)
    finally:
        for app in STARTED:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


main()
