#!/usr/bin/env python3
"""The window keeps the editor's size: only the display scale sets it. The real application, real X input.

- At 100 % and at 125 % (Ctrl +) the window tells the window manager its size is fixed: WM_NORMAL_HINTS
  has the window's size as its minimum and its maximum.
- A resize that comes anyway, smaller and larger, is answered by going back to the editor's size: under
  openbox its own resize (Alt + right-drag), a maximise asked of it (_NET_WM_STATE) and a resize another
  program asks for (xdotool windowsize);
  with "bare", on a display without a window manager, where X resizes the window as asked, the forced one.
  Each time the window comes back to the editor's size and shows what it showed before: the right column,
  the gear, the output knob and the footer whole, no empty band.

Fails without xdotool, xwd, Xvfb or openbox (test.sh installs them).
"""
import ctypes
import re
import shutil
import subprocess
import sys
import tempfile
import time

from apptest import (PATIENCE, require_tools, VorrelsApp, WindowImage, WindowManagerDisplay, editor_frame, fail, press_until,
                     wait_until, window_geometry, xdotool)

APP = sys.argv[1]
BARE = sys.argv[2:] == ["bare"]

# Points of the window compared with what it showed before: a grid over the whole editor, which holds the
# right column (the gear, the output knob, the drive row) and the footer.
GRID_STEP = 24
# Points that may differ for another reason than the size: the footer's load figure and the scope.
ALLOWED_DIFFERENT = 0.02


def size_hints(window):
    """The window's WM_NORMAL_HINTS: (minimum, maximum), each (width, height) or None."""
    out = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout

    def size(kind):
        found = re.search(r"program specified %s size: (\d+) by (\d+)" % kind, out)
        return (int(found.group(1)), int(found.group(2))) if found else None

    return size("minimum"), size("maximum")


def window_size(window):
    return window_geometry(window)[2:]


def check_hints_fix_size(window, what):
    """The hints come once the window has its size; they must be its size, as minimum and maximum."""
    size = window_size(window)
    wait_until(lambda: size_hints(window) == (size, size), PATIENCE,
               "%s: the window (%d x %d) did not tell the window manager that size as fixed: WM_NORMAL_HINTS "
               "minimum, maximum = %s" % ((what,) + size + (size_hints(window),)))


def picture(window):
    """What the window shows at the grid's points, with its size."""
    image = WindowImage(window)
    return (image.width, image.height), {(x, y): image.pixel(x, y)
                                         for y in range(2, image.height - 2, GRID_STEP)
                                         for x in range(2, image.width - 2, GRID_STEP)}


def differences(before, now):
    """The points where now differs from before (all of them for another size)."""
    if before[0] != now[0]:
        return list(before[1])
    return [p for p, colour in before[1].items()
            if any(abs(a - b) > 8 for a, b in zip(colour, now[1].get(p, (-99, -99, -99))))]


def settled_picture(window):
    """The window's picture once two readings in a row agree: the editor has painted."""
    last = [picture(window)]

    def agrees():
        now = picture(window)
        same = len(differences(last[0], now)) <= ALLOWED_DIFFERENT * len(now[1])
        last[0] = now
        return now if same else None

    return wait_until(agrees, PATIENCE, "the window's picture did not settle")


def window_manager_caught_up():
    """Returns once the window manager has handled all the input and requests sent before: it answers a
    change of the desktops' number, asked for after them, which it handles in order."""
    if BARE:
        return
    count = lambda: subprocess.run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], capture_output=True,
                                   text=True).stdout.split("=")[-1].strip()
    before = count()
    if not before.isdigit():
        fail("the window manager tells no number of desktops (%r)" % before)
    for wanted in (int(before) + 1, int(before)):
        xdotool("set_num_desktops", str(wanted))
        wait_until(lambda: count() == str(wanted), PATIENCE, "openbox did not take %d desktops" % wanted)


def check_whole(app, size, reference, what):
    """After a resize: the window back at the editor's size, showing the whole editor as before."""
    window_manager_caught_up()
    wait_until(lambda: window_size(app.window) == size, PATIENCE,
               "%s: the window stayed %d x %d, not the editor's %d x %d"
               % ((what,) + window_size(app.window) + size))

    allowed = ALLOWED_DIFFERENT * len(reference[1])
    different = [None]

    def shows_as_before():
        different[0] = differences(reference, picture(app.window))
        return len(different[0]) <= allowed

    deadline = time.time() + PATIENCE
    while not shows_as_before():
        if time.time() > deadline:
            fail("%s: the window shows %d of %d points otherwise than before, e.g. %s"
                 % (what, len(different[0]), len(reference[1]), sorted(different[0])[:8]))
        time.sleep(0.05)
    check_hints_fix_size(app.window, what)


def alt_right_drag(window, dx, dy):
    """The window manager's own resize: Alt held, the right button dragged from near the window's
    bottom-right corner (openbox resizes the corner nearest the pointer)."""
    x, y, width, height = window_geometry(window)
    start_x, start_y = x + width - 40, y + height - 60
    xdotool("mousemove", "0", "0")  # a "--sync" move to where the pointer already is never returns
    xdotool("mousemove", "--sync", str(start_x), str(start_y))
    xdotool("keydown", "alt")
    xdotool("mousedown", "3")
    for step in (0.25, 0.5, 0.75, 1.0):
        xdotool("mousemove", "--sync", str(start_x + round(dx * step)), str(start_y + round(dy * step)))
    xdotool("mouseup", "3")
    xdotool("keyup", "alt")


def ask_to_maximise(window):
    """Asks the window manager to maximise the window, as a maximise shortcut or a pager does: the
    _NET_WM_STATE message to the root window (through Xlib: no tool here sends it)."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = xlib.XOpenDisplay(None)
    if not display:
        fail("cannot open the display to ask for a maximise")
    atom = lambda name: xlib.XInternAtom(display, name, 0)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = atom(b"_NET_WM_STATE")
    event.xclient.format = 32
    event.xclient.data[:] = [1, atom(b"_NET_WM_STATE_MAXIMIZED_VERT"), atom(b"_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]
    substructure_redirect_and_notify = (1 << 20) | (1 << 19)
    xlib.XSendEvent(display, xlib.XDefaultRootWindow(display), 0, substructure_redirect_and_notify,
                    ctypes.byref(event))
    xlib.XCloseDisplay(display)  # sends it


def main():
    require_tools("xdotool", "xwd")
    home = tempfile.mkdtemp(prefix="vorrels-size-")
    try:
        with WindowManagerDisplay(size="1920x1200", window_manager=not BARE):
            app = VorrelsApp(APP, home)
            try:
                _, _, width, height, scale, border, title_bar = editor_frame(app.window)
                if scale != 1.0 or (width, height) != (1100 + 2 * border, 680 + title_bar + 2 * border):
                    fail("opened at %d x %d, not around a 1100 x 680 editor" % (width, height))
                at_100 = (width, height)
                check_hints_fix_size(app.window, "at 100 %")

                press_until(app.window, "ctrl+plus", lambda: window_size(app.window)[0] == 1375 + 2 * border, 60,
                            "Ctrl + did not scale the window to 125 %")
                at_125 = (1375 + 2 * border, 850 + title_bar + 2 * border)
                wait_until(lambda: window_size(app.window) == at_125, PATIENCE, "the window did not reach 125 %")
                check_hints_fix_size(app.window, "at 125 %")

                press_until(app.window, "ctrl+0", lambda: window_size(app.window) == at_100, 60,
                            "Ctrl 0 did not bring the window back to 100 %")
                check_hints_fix_size(app.window, "back at 100 %")
                reference = settled_picture(app.window)

                resizes = [("xdotool windowsize to 1008 x 614", lambda: xdotool("windowsize", app.window, "1008", "614")),
                           ("xdotool windowsize to 1400 x 900", lambda: xdotool("windowsize", app.window, "1400", "900"))]
                if not BARE:
                    resizes = [("Alt + right-drag 120 px in", lambda: alt_right_drag(app.window, -120, -90)),
                               ("Alt + right-drag 150 px out", lambda: alt_right_drag(app.window, 150, 110)),
                               ("a maximise asked of the window manager", lambda: ask_to_maximise(app.window))] + resizes
                for what, resize in resizes:
                    resize()
                    check_whole(app, at_100, reference, what)

                app.close()
            finally:
                app.kill()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("the window tells its size as fixed at 100 %% and 125 %%, and comes back whole after: %s"
          % ", ".join(what for what, _ in resizes))


if __name__ == "__main__":
    main()
