#!/usr/bin/env python3
"""Puts a text on the X clipboard, any characters at all (xdotool types no control characters), for as
long as the block runs: a process of its own owns the CLIPBOARD selection and answers requests for it as
UTF8_STRING or STRING, through libX11 itself (no clipboard tool needed). A block that ends without an
error ends once the text was asked for (within PATIENCE): the keys reach the X server long before a busy
application handles them.

    with Clipboard("Big\\x01Bass"):
        xdotool("key", "ctrl+v")
"""
import ctypes
import ctypes.util
import subprocess
import sys
import threading

SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY = 29, 30, 31
XA_ATOM, XA_STRING = 4, 31


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest), ("notify", SelectionNotify),
                ("pad", ctypes.c_long * 24)]


def serve(text):
    """Owns the clipboard with text (UTF-8 bytes) until another client takes it or the process ends."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 \
        + [ctypes.c_ulong] * 2
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XGetSelectionOwner.restype = ctypes.c_ulong
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    clipboard = x.XInternAtom(display, b"CLIPBOARD", 0)
    utf8 = x.XInternAtom(display, b"UTF8_STRING", 0)
    targets = x.XInternAtom(display, b"TARGETS", 0)
    x.XSetSelectionOwner(display, clipboard, window, 0)
    if x.XGetSelectionOwner(display, clipboard) != window:
        sys.exit("could not own the clipboard")
    print("owned", flush=True)

    data = ctypes.create_string_buffer(text, len(text))
    offered = (ctypes.c_ulong * 3)(targets, utf8, XA_STRING)
    event = Event()
    while True:
        x.XNextEvent(display, ctypes.byref(event))
        if event.type == SELECTION_CLEAR:
            return
        if event.type != SELECTION_REQUEST:
            continue
        request = event.request
        prop = request.property or request.target
        if request.target == targets:
            x.XChangeProperty(display, request.requestor, prop, XA_ATOM, 32, 0, offered, 3)
        elif request.target in (utf8, XA_STRING):
            x.XChangeProperty(display, request.requestor, prop, request.target, 8, 0, data, len(text))
        else:
            prop = 0
        reply = Event()
        reply.notify.type = SELECTION_NOTIFY
        reply.notify.requestor = request.requestor
        reply.notify.selection = request.selection
        reply.notify.target = request.target
        reply.notify.property = prop
        reply.notify.time = request.time
        x.XSendEvent(display, request.requestor, 0, 0, ctypes.byref(reply))
        x.XFlush(display)
        if request.target in (utf8, XA_STRING):
            print("served", flush=True)


class Clipboard:
    """The text on the clipboard while the block runs."""

    def __init__(self, text):
        self.text = text

    def __enter__(self):
        self.process = subprocess.Popen([sys.executable, __file__, self.text.encode("utf-8").hex()],
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "owned":
            raise RuntimeError("could not put the text on the clipboard")
        self.served = threading.Event()
        threading.Thread(target=self._watch, daemon=True).start()
        return self

    def _watch(self):
        for line in self.process.stdout:
            if line.strip() == "served":
                self.served.set()

    def __exit__(self, *exc):
        try:
            # Imported here: this file also runs as the owner process, which must not run apptest's checks.
            from apptest import PATIENCE, fail
            if exc[0] is None and not self.served.wait(PATIENCE):
                fail("the application never asked for the clipboard (%r)" % self.text)
        finally:
            self.process.terminate()
            self.process.wait()
        return False


if __name__ == "__main__":
    serve(bytes.fromhex(sys.argv[1]))
