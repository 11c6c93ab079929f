#!/usr/bin/env python3
"""The window fits the screen: the real application under openbox on an Xvfb screen of the given size
("1600x1000", "1366x768"), driven by real keys and clicks; with "bare" on a display without a window
manager, where X puts the window exactly where the application asks.

- A stored 150 % whose window would not fit opens at the largest step that does, with the whole window
  (title bar, close button, right edge, footer) on the screen, even from a stored position that would
  put it partly off; the stored 150 % is kept for a larger screen, through a quit with the close button.
- Ctrl + takes no step whose window would not fit (Ctrl + then Ctrl - ends one step below the largest).
- A window moved into the screen's bottom-right corner is put back on the screen by Ctrl +.
- The settings panel's 150 % button changes nothing; its smaller buttons still work.

Fails without xdotool, Xvfb or openbox (test.sh installs them).
"""
import os
import shutil
import sys
import tempfile
import time

from apptest import (PATIENCE, VorrelsApp, WindowManagerDisplay, editor_frame, fail, focus, frame_extents,
                     outer_geometry, properties, read_settings, require_tools, settings_path, value, wait_until, xdotool)

APP = sys.argv[1]
SCREEN = sys.argv[2]
BARE = sys.argv[3:] == ["bare"]  # no window manager: nothing but the application keeps its window on the screen
SCREEN_WIDTH, SCREEN_HEIGHT = (int(v) for v in SCREEN.split("x"))
STEPS = (0.75, 1.0, 1.25, 1.5)


def on_screen(window):
    x, y, width, height = outer_geometry(window)
    return x >= 0 and y >= 0 and x + width <= SCREEN_WIDTH and y + height <= SCREEN_HEIGHT


def describe(window):
    return "%s at scale %s" % (outer_geometry(window), editor_frame(window)[4])


def largest_step(window):
    """The largest step whose window (the editor, the wrapper's border and title bar) fits the screen."""
    _, _, width, height, scale, _, _ = editor_frame(window)
    chrome_width, chrome_height = width - round(1100 * scale), height - round(680 * scale)
    left, right, top, bottom = frame_extents(window)
    fitting = [s for s in STEPS
               if round(1100 * s) + chrome_width + left + right <= SCREEN_WIDTH
               and round(680 * s) + chrome_height + top + bottom <= SCREEN_HEIGHT]
    return fitting[-1]


def wait_for_scale(app, scale, what):
    wait_until(lambda: app.scale() == scale and on_screen(app.window), 20,
               "%s: the window is %s, not at %s on the %s screen" % (what, describe(app.window), scale, SCREEN))


def keys_until(app, keys, condition, what):
    """Presses the keys (one xdotool call) until condition holds; keys lost before JUCE has the focus
    are pressed again, so the keys must lead to the same end from where they started or ended."""
    focus(app.window)
    for _ in range(4):
        xdotool("key", "--clearmodifiers", *keys)
        deadline = time.time() + PATIENCE / 4
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
    fail("%s: the window is %s" % (what, describe(app.window)))


def canvas_click(app, x, y):
    """A real click at a point of the editor's canvas, at the scale shown."""
    wx, wy, _, _, scale, border, title_bar = editor_frame(app.window)
    xdotool("mousemove", "0", "0")
    xdotool("mousemove", "--sync", str(wx + border + round(x * scale)), str(wy + border + title_bar + round(y * scale)))
    xdotool("click", "1")


def scale_button_centre(step):
    """The middle of a scale button of the settings panel (at 740, 72 on the canvas, 360 wide)."""
    row_x, row_width, gap = 740 + 16, 360 - 32, 4
    width = (row_width - 3 * gap) // 4
    index = STEPS.index(step)
    left = row_x + index * (width + gap)
    right = row_x + row_width if index == 3 else left + width
    return (left + right) // 2, 72 + 16 + 24 + 16 + 16 + 8 + 14


def main():
    require_tools("xdotool")

    home = tempfile.mkdtemp(prefix="vorrels-screen-")
    try:
        os.makedirs(os.path.dirname(settings_path(home)))
        with open(settings_path(home), "wb") as f:
            # 150 %, at a place from which even a fitting window would reach off the screen.
            f.write(properties(value("displayScale", "1.5") + value("windowX", str(SCREEN_WIDTH // 3))
                               + value("windowY", str(SCREEN_HEIGHT // 3))))

        with WindowManagerDisplay(size=SCREEN, window_manager=not BARE):
            app = VorrelsApp(APP, home)
            try:
                wait_until(lambda: app.scale() < 1.5, 20,
                           "a stored 150 %% opened as %s on the %s screen" % (describe(app.window), SCREEN))
                largest = largest_step(app.window)
                wait_for_scale(app, largest, "a stored 150 %")
                if read_settings(home).get("displayScale") != "1.5":
                    fail("the stored 150 %% became %r on a small screen" % read_settings(home).get("displayScale"))
                app.close()  # a real click on the close button: on the screen
            finally:
                app.kill()
            if read_settings(home).get("displayScale") != "1.5":
                fail("after a quit the stored 150 %% is %r" % read_settings(home).get("displayScale"))

            app = VorrelsApp(APP, home)
            try:
                wait_for_scale(app, largest, "the second start")
                smaller = STEPS[STEPS.index(largest) - 1]

                # Ctrl + beyond the largest step is not taken: Ctrl + then Ctrl - ends one step below it.
                keys_until(app, ["ctrl+plus", "ctrl+minus"], lambda: app.scale() == smaller and on_screen(app.window),
                           "Ctrl + at the largest step that fits, then Ctrl -")
                # The scale is stored as it changes; the save may finish a moment after the window has shrunk.
                wait_until(lambda: read_settings(home).get("displayScale") == str(smaller), PATIENCE,
                           "Ctrl - did not store displayScale %s" % smaller)

                # In the screen's bottom-right corner, Ctrl + puts the larger window back on the screen.
                _, _, width, height = outer_geometry(app.window)
                xdotool("windowmove", "--sync", app.window, str(SCREEN_WIDTH - width), str(SCREEN_HEIGHT - height))
                wait_until(lambda: outer_geometry(app.window)[0] + outer_geometry(app.window)[2] >= SCREEN_WIDTH - 2, 10,
                           "the window did not move into the corner")
                keys_until(app, ["ctrl+plus"], lambda: app.scale() == largest, "Ctrl + from the corner")
                wait_for_scale(app, largest, "Ctrl + in the bottom-right corner")

                # The settings panel: 150 % changes nothing, the smaller step is taken.
                canvas_click(app, 1070, 32)  # the gear
                canvas_click(app, *scale_button_centre(1.5))
                canvas_click(app, *scale_button_centre(smaller))
                wait_for_scale(app, smaller, "the settings panel's 150 %% and then its %s %%" % round(smaller * 100))
                wait_until(lambda: read_settings(home).get("displayScale") == str(smaller), PATIENCE,
                           "the settings panel did not store displayScale %s" % smaller)
                app.close()
            finally:
                app.kill()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("%s: a stored 150 %% opens at %s %% on the screen and stays stored; Ctrl + and the panel take no "
          "larger step; Ctrl + from the corner puts the window back on the screen" % (SCREEN, round(largest * 100)))


if __name__ == "__main__":
    main()
