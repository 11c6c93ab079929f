#!/usr/bin/env python3
"""The real application under the test display, driven by real X input.

Opens at 1100 x 680, Ctrl + scales it to 1375 x 850 and stores "displayScale" 1.25, the header's next
arrow loads the next factory preset, the close button quits, and a second start opens at the stored
scale with the wrapper's keys and the display scale both in the settings file.

Where the keyboard focus really is: in the browser a click on a row leaves Up, Down, Return and Escape
to the browser; the list scrolls with the wheel; a click on the scope hands no keys to a dropdown; the
wheel moves the detune bar by a visible step. Results are read from the state saved on quitting.
In the second start a drag up from the filter's stacked release and cutoff handles moves release and a
drag sideways moves cutoff; after the preset menu closes (with Escape, with a click on "Save preset", or
through "Save preset as…" and its dialog) Ctrl - and Ctrl + scale the window with no click in between;
"Save preset as…" takes a name typed at once and Return writes the user preset file and names the preset
after it.
With "openbox" as a third argument all of it runs on a display of its own under openbox, as users run it.
Fails without a display or xdotool (or Xvfb and openbox): test.sh gives them all.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from apptest import (PRESET_MENU, AppProcess, WindowImage, WindowManagerDisplay, choose_menu_entry, fail, focused_window,
                     open_menu, press_until, read_settings, saved_state, settled, require_x, wait_until,
                     window_geometry, xdotool)

APP = sys.argv[1]
MANIFEST = sys.argv[2]
UNDER_OPENBOX = sys.argv[3:] == ["openbox"]
SHOTS = os.environ.get("VORRELS_E2E_SHOTS")  # optional folder for screenshots to look at

def saved_preset_name(settings):
    ui = saved_state(settings).find("UISTATE")
    return ui.get("presetName", "") if ui is not None else ""


def saved_value(settings, parameter_id):
    for param in saved_state(settings).iter("PARAM"):
        if param.get("id") == parameter_id:
            return float(param.get("value"))
    fail("the saved state has no %s" % parameter_id)


def preset_parameter(presets_folder, xml_name, parameter_id):
    for param in ET.parse(os.path.join(presets_folder, xml_name)).getroot().iter("PARAM"):
        if param.get("id") == parameter_id:
            return float(param.get("value"))
    fail("preset %s has no %s" % (xml_name, parameter_id))


def preset_file_name(name):
    """A user preset's file name: the trimmed name, characters other than letters, digits, " -._" as "_"."""
    return (re.sub(r"[^\w .-]", "_", name.strip()) or "preset") + ".xml"


def wait_for_file(path, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if os.path.exists(path):
            return
        time.sleep(0.1)
    fail("no file %s within %d s" % (path, seconds))


class App(AppProcess):
    def __init__(self, home):
        super().__init__(APP, home)
        self.window = None
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.process.poll() is not None:
                fail("the application exited while starting")
            ids = xdotool("search", "--onlyvisible", "--name", "^Vorrels$").split()
            if ids:
                self.window = ids[-1]
                break
            time.sleep(0.1)
        if self.window is None:
            fail("no Vorrels window within 60 s")
        settled(self.window)

    def geometry(self):
        return window_geometry(self.window)

    def wait_for_width(self, width, seconds=60, after=""):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.geometry()[2] == width:
                return self.geometry()
            time.sleep(0.1)
        fail("window width %d, expected %d%s" % (self.geometry()[2], width, after))

    def click(self, x, y, button="1", repeat=1):
        # At its place once it holds still: a window grown by a scale step may still be moving onto the screen.
        wx, wy, _, _ = window_geometry(settled(self.window))
        xdotool("mousemove", "--sync", str(wx + x), str(wy + y))
        time.sleep(0.2)
        for _ in range(repeat):
            xdotool("click", button)
            time.sleep(0.1)
        time.sleep(0.4)

    def ours_focused(self):
        """Whether X has the keyboard focus on a visible window of ours (the editor's or a dialog's)."""
        focused = focused_window()
        return focused in xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", ".").split()

    def key(self, name):
        # Keys go where X has the focus: when one of our dialogs opens or closes the window manager moves
        # it a moment later, and a key sent before then would go to nobody.
        if UNDER_OPENBOX:
            wait_until(self.ours_focused, 60,
                       "no window of ours got the focus for %s (it is on %s)" % (name, focused_window()))
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.4)

    def drag(self, x, y, steps):
        """Press at logical-canvas pixel (x, y) (already scaled), move by each (dx, dy), release."""
        wx, wy, _, _ = self.geometry()
        xdotool("mousemove", "--sync", str(wx + x), str(wy + y))
        time.sleep(0.2)
        xdotool("mousedown", "1")
        for dx, dy in steps:
            time.sleep(0.05)
            xdotool("mousemove", "--sync", str(wx + x + dx), str(wy + y + dy))
        time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.3)

    def wait_for_windows(self, name, present, seconds=60):
        """Waits until a window of ours with this title is on screen (or gone); its geometry when there."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % name).split()
            if bool(ids) == present:
                # A window may be placed or laid out again after it is mapped: its geometry once it holds.
                return window_geometry(settled(ids[-1])) if ids else None
            time.sleep(0.1)
        fail("the window %r %s within %d s" % (name, "did not open" if present else "stayed open", seconds))

    def open_preset_menu(self, x, y):
        """A right click on the preset name opens the preset menu; (the menu once it holds still, when it
        was seen)."""
        menu, opened = open_menu(lambda: self.click(x, y, button="3"), "the preset name's right click")
        return settled(menu), opened

    def click_menu_item(self, menu, index, scale):
        """Clicks item 0 to 3 of the preset menu."""
        choose_menu_entry(*menu, index, PRESET_MENU, scale, what="the preset menu")

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            xwd = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
            subprocess.run(["/usr/bin/convert", "xwd:-", os.path.join(SHOTS, name + ".png")], input=xwd)

    def wait_exit(self):
        return self.wait_quit("its close button", expect_code=None)


def main():
    require_x()

    presets = [(p.get("displayName"), p.get("xml")) for p in ET.parse(MANIFEST).getroot().iter("preset")]
    names = [name for name, _ in presets]
    by_name = sorted(presets, key=lambda p: p[0].lower())  # the browser's list: ALL, A to Z
    presets_folder = os.path.join(os.path.dirname(MANIFEST), "presets")
    home = tempfile.mkdtemp(prefix="vorrels-e2e-")
    app = None
    try:
        app = App(home)
        # The window is the editor plus the wrapper's frame: a border all round and a title bar.
        _, _, width, height = app.geometry()
        border = (width - 1100) // 2
        title_bar = height - 680 - 2 * border
        if width != 1100 + 2 * border or not 0 <= border <= 10 or not 0 <= title_bar <= 60:
            fail("opened at %d x %d, which holds no 1100 x 680 editor" % (width, height))
        app.shot("1-opened")

        # The shortcut works before anything was clicked. On a busy machine the framework takes the focus
        # a moment after X reports it; a key pressed before is lost, and pressed again after a while.
        press_until(app.window, "ctrl+plus", lambda: app.geometry()[2] == 1375 + 2 * border, 60,
                    "Ctrl + did not scale the window to %d wide" % (1375 + 2 * border))
        app.shot("1b-ctrl-plus")
        _, _, width, height = app.wait_for_width(1375 + 2 * border)
        if height != 850 + title_bar + 2 * border:
            fail("scaled height %d, expected %d" % (height, 850 + title_bar + 2 * border))
        # The scale is stored as it changes; the save may finish a moment after the window has grown.
        wait_until(lambda: read_settings(home).get("displayScale") == "1.25", 60,
                   "the settings file did not come to hold displayScale 1.25")

        def at(x, y, scale=1.25):
            """A point of the logical canvas in window coordinates."""
            return border + round(x * scale), border + title_bar + round(y * scale)

        def row_centre(index):
            """The middle of a browser row with the list unscrolled, beside its AUDITION button."""
            return at(420, 84 + 66 * index + 33)

        # The header's next arrow: logical (382, 32) on the canvas, at scale 1.25. The grown window may still
        # be moving to lie on the screen: clicked once it holds still, and taken once the header's name shows
        # the change (the close click after it must not overtake it).
        def name_shown():
            x, y = at(160, 8)
            return WindowImage(app.window).region(x, y, round(190 * 1.25), round(44 * 1.25))
        before = name_shown()
        app.click(*at(382, 32))
        wait_until(lambda: name_shown() != before, 60, "the next arrow did not change the preset name")
        app.shot("2-next")

        # Closed as a user closes it: the title bar's close button at its right end.
        _, _, width, _ = app.geometry()
        app.click(width - border - title_bar // 2, border + title_bar // 2)
        app.wait_exit()

        settings = read_settings(home)
        for key in ("displayScale", "filterState", "windowX", "windowY"):
            if key not in settings:
                fail("settings file lacks %s after quitting: %s" % (key, sorted(settings)))
        if settings["displayScale"] != "1.25":
            fail("the wrapper's save lost displayScale: %r" % settings["displayScale"])
        name = saved_preset_name(settings)
        if name != names[1]:
            fail("after the next arrow the preset is %r, expected %r" % (name, names[1]))

        app = App(home)
        _, _, width, height = app.geometry()
        app.shot("3-restarted")
        if (width, height) != (1375 + 2 * border, 850 + title_bar + 2 * border):
            fail("restarted at %d x %d, expected %d x %d"
                 % (width, height, 1375 + 2 * border, 850 + title_bar + 2 * border))

        # In "init shape" the filter envelope's release handle lies under the cutoff handle (20 kHz, no
        # resonance), at logical (847.5, 483.5): a drag up moves release, a drag sideways moves cutoff.
        corner = (border + round(847.5 * 1.25), border + title_bar + round(483.5 * 1.25))
        app.drag(*corner, [(0, -2), (0, -6), (0, -20), (0, -40), (0, -60)])
        app.drag(*corner, [(-2, 0), (-6, 0), (-40, 0), (-120, 0), (-200, 0)])
        app.shot("4-stacked-handles")

        # After one of our menus or dialogs closes the shortcuts work again with no click in between.
        # The preset menu closed with Escape, then Ctrl -: back to 1100 wide.
        user_folder = os.path.join(home, ".config", "Vorrels", "User")
        app.open_preset_menu(*at(260, 41))
        app.key("Escape")
        app.wait_for_windows("menu", False)
        app.key("ctrl+minus")
        app.wait_for_width(1100 + 2 * border, seconds=60, after=" after the preset menu closed with Escape and Ctrl -")

        # Its "Save preset" clicked (X gives the focus to a clicked menu, then to nobody), then Ctrl +.
        app.click_menu_item(app.open_preset_menu(*at(260, 41, 1.0)), 0, 1.0)
        wait_for_file(os.path.join(user_folder, preset_file_name(names[1])))
        app.key("ctrl+plus")
        app.wait_for_width(1375 + 2 * border, seconds=60, after=" after the menu's Save preset was clicked and Ctrl +")

        # Its "Save preset as…" clicked, the dialog cancelled with Escape, then Ctrl -.
        app.click_menu_item(app.open_preset_menu(*at(260, 41)), 1, 1.25)
        app.wait_for_windows("Save preset", True)
        app.key("Escape")
        app.wait_for_windows("Save preset", False)
        app.key("ctrl+minus")
        app.wait_for_width(1100 + 2 * border, seconds=60, after=" after the save dialog was cancelled and Ctrl -")

        # "Save preset as…" chosen with the keys, a new name typed at once without a click into the field,
        # Return: the user preset file of that name is written; then Ctrl + works again.
        saved_name = "Night Drive 2"
        user_file = os.path.join(user_folder, preset_file_name(saved_name))
        app.open_preset_menu(*at(260, 41, 1.0))
        app.key("Down")
        app.key("Down")
        app.key("Return")
        app.wait_for_windows("Save preset", True)
        xdotool("type", "--delay", "30", saved_name)
        app.key("Return")
        wait_for_file(user_file)
        app.wait_for_windows("Save preset", False)
        app.key("ctrl+plus")
        app.wait_for_width(1375 + 2 * border, seconds=60, after=" after saving as a new name and Ctrl +")
        app.shot("4b-saved-as")
        _, _, width, _ = app.geometry()
        app.click(width - border - title_bar // 2, border + title_bar // 2)
        app.wait_exit()
        settings = read_settings(home)
        if saved_value(settings, "filterRelease") <= 0.4:
            fail("a drag up from the stacked handles left release at %s" % saved_value(settings, "filterRelease"))
        if saved_value(settings, "filterCutoff") >= 15000.0:
            fail("a drag sideways from the stacked handles left cutoff at %s" % saved_value(settings, "filterCutoff"))
        if settings.get("displayScale") != "1.25":
            fail("after Ctrl - and Ctrl + the settings file has displayScale %r" % settings.get("displayScale"))
        shown = ET.parse(user_file).getroot().get("displayName")
        if shown != saved_name:
            fail("the preset saved as %r has displayName %r" % (saved_name, shown))
        name = saved_preset_name(settings)
        if name != saved_name:
            fail("after saving as %r the preset is %r" % (saved_name, name))
        print("end to end: scale, next preset, quit and restart, stacked filter handles, focus after "
              "menus and dialogs, save as as expected")

        # A third start: the wheel scrolls the list a whole row per notch.
        app = App(home)
        # The wheel scrolls the list a whole row per notch: twelve notches bring row 13 to the top,
        # out of reach before; a click selects it and Return loads it.
        app.click(*at(452, 32))
        app.click(*row_centre(0), button="5", repeat=12)
        app.shot("4-list-scrolled")
        app.click(*row_centre(0))
        app.key("Return")
        far_name, far_xml = by_name[12]

        # Three notches up on the detune bar's track: about 3 % of its 200 cents each.
        app.click(*at(116, 296), button="4", repeat=3)

        _, _, width, _ = app.geometry()
        app.click(width - border - title_bar // 2, border + title_bar // 2)
        app.wait_exit()
        name = saved_preset_name(read_settings(home))
        if name != far_name:
            fail("after scrolling the list and loading its top row the preset is %r, expected %r" % (name, far_name))
        detune = saved_value(read_settings(home), "osc2Detune") - preset_parameter(presets_folder, far_xml, "osc2Detune")
        if not 15.0 <= detune <= 20.0:
            fail("three wheel notches moved the detune %.3f cents, expected about 17.6" % detune)

        # A fourth start: the browser keeps its keys after a click, a click on the scope hands no keys
        # to a dropdown, and the wheel moves the detune bar by a visible step.
        app = App(home)
        # The browser keeps its keys after a click on a row: the third row, Down, Return loads the fourth.
        app.click(*at(452, 32))  # BROWSE
        app.click(*row_centre(2))
        app.key("Down")
        app.key("Return")
        app.shot("2b-fourth-row-loaded")

        # A click on a row, then Escape closes the browser: the next arrow is there again and steps on
        # from the preset just loaded.
        app.click(*at(452, 32))
        app.click(*row_centre(5))
        app.key("Escape")
        app.click(*at(382, 32))
        app.shot("2c-escaped-and-next")
        expected_after_next = names[min(names.index(by_name[3][0]) + 1, len(names) - 1)]

        # A click on the scope, then Down: no dropdown took the keys, the filter model stays.
        app.click(*at(446, 222))
        app.key("Down")
        app.key("Down")

        app.shot("5-scope-and-detune")

        _, _, width, _ = app.geometry()
        app.click(width - border - title_bar // 2, border + title_bar // 2)
        app.wait_exit()

        settings = read_settings(home)
        name = saved_preset_name(settings)
        if name != expected_after_next:
            fail("after row 3, Down, Return, then Escape and the next arrow the preset is %r, expected %r"
                 % (name, expected_after_next))
        after_xml = presets[names.index(expected_after_next)][1]
        model = saved_value(settings, "filterModel")
        if model != preset_parameter(presets_folder, after_xml, "filterModel"):
            fail("a click on the scope and Down changed the filter model to %r" % model)
        print("end to end: browser keys and wheel, scope focus, detune wheel as expected")
    finally:
        if app is not None:
            app.kill()
        shutil.rmtree(home, ignore_errors=True)


if UNDER_OPENBOX:
    with WindowManagerDisplay():
        main()
else:
    main()
