#!/usr/bin/env python3
"""A display that goes away while the application starts is told, as a display lost later is.

The application reaches its X server (Xvfb) through a relay of the test's own, which cuts the connection
at a chosen request of the start: the first window that can be shown (CreateWindow of class InputOutput:
the main window being made, after the settings were read) and, earlier, the first window of all (JUCE's
hidden one, made while it opens the display). Each time the application ends with status 1 and one
line on stderr naming the display, and the settings file holds the keys it held.
Fails without Xvfb (test.sh installs it).
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading

from apptest import OwnXvfb, fail, properties, read_settings, settings_path, value

APP = sys.argv[1]
SEED = properties(value("displayScale", "1.0") + value("shouldMuteInput", "1"))

CREATE_WINDOW = 1
INPUT_OUTPUT = 1


class CuttingRelay:
    """Listens as display :N (the first free number from 170) and relays one client to the X server's
    socket, reading the client's requests; cut(count, request, order) says when to drop both connections
    instead of passing a request on (count: how many were passed on before it; order: the client's byte
    order for struct)."""

    def __init__(self, server_display, cut):
        self.server_path = "/tmp/.X11-unix/X%s" % server_display[1:]
        self.cut = cut
        self.was_cut = threading.Event()
        for number in range(170, 400):
            path = "/tmp/.X11-unix/X%d" % number
            if os.path.exists(path) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.listener = socket.socket(socket.AF_UNIX)
            try:
                self.listener.bind(path)
            except OSError:
                continue
            self.path, self.display = path, ":%d" % number
            break
        else:
            fail("no free display number for the relay")
        self.listener.listen(4)
        threading.Thread(target=self.serve, daemon=True).start()

    def close(self):
        self.listener.close()
        os.unlink(self.path)

    def serve(self):
        client, _ = self.listener.accept()
        server = socket.socket(socket.AF_UNIX)
        server.connect(self.server_path)
        threading.Thread(target=self.pass_on, args=(server, client), daemon=True).start()
        self.requests(client, server)

    @staticmethod
    def pass_on(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass

    @staticmethod
    def read(source, count):
        data = b""
        while len(data) < count:
            more = source.recv(count - len(data))
            if not more:
                raise EOFError
            data += more
        return data

    def requests(self, client, server):
        """Passes the setup on, then request by request until cut says to drop the connection."""
        try:
            setup = self.read(client, 12)
            order = "<" if setup[:1] == b"l" else ">"
            name_length, data_length = struct.unpack(order + "HH", setup[6:10])
            padded = lambda n: (n + 3) & ~3
            setup += self.read(client, padded(name_length) + padded(data_length))
            server.sendall(setup)
            count = 0
            while True:
                head = self.read(client, 4)
                length = struct.unpack(order + "H", head[2:4])[0]
                if length == 0:  # BIG-REQUESTS: the length follows
                    extended = self.read(client, 4)
                    head += extended
                    body = self.read(client, struct.unpack(order + "I", extended)[0] * 4 - 8)
                else:
                    body = self.read(client, length * 4 - 4)
                request = head + body
                if self.cut(count, request, order):
                    self.was_cut.set()
                    break
                server.sendall(request)
                count += 1
        except (EOFError, OSError):
            pass
        for end in (client, server):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()


def first_shown_window(count, request, order):
    # CreateWindow: opcode, depth, length, window, parent, x, y, width, height, border width, class.
    return request[0] == CREATE_WINDOW and struct.unpack(order + "H", request[22:24])[0] == INPUT_OUTPUT


def first_window(count, request, order):
    # JUCE's hidden message window, made as it opens the display.
    return request[0] == CREATE_WINDOW


def lose_display_at(case, cut, expected_words):
    home = tempfile.mkdtemp(prefix="vorrels-lost-at-start-")
    try:
        os.makedirs(os.path.dirname(settings_path(home)))
        with open(settings_path(home), "wb") as f:
            f.write(SEED)
        with OwnXvfb() as server:
            relay = CuttingRelay(server.display, cut)
            try:
                run = subprocess.run([APP], env=dict(os.environ, HOME=home, DISPLAY=relay.display),
                                     capture_output=True, text=True, errors="replace", timeout=120)
            except subprocess.TimeoutExpired:
                fail("%s: the application did not end" % case)
            finally:
                relay.close()
            if not relay.was_cut.is_set():
                fail("%s: the start never reached the request the relay cuts at; stderr: %r" % (case, run.stderr))

        lines = [line for line in run.stderr.splitlines() if line.strip()]
        if run.returncode != 1:
            fail("%s: exit status %d, expected 1; stderr: %r" % (case, run.returncode, run.stderr))
        words = [relay.display] + expected_words
        if len(lines) != 1 or any(word not in lines[0] for word in words):
            fail("%s: stderr should be one line naming %s, it is: %r" % (case, words, run.stderr))
        kept = read_settings(home)
        if kept.get("displayScale") != "1.0" or kept.get("shouldMuteInput") != "1":
            fail("%s: the settings file lost its keys: %r" % (case, kept))
        print("%s: status 1, %r" % (case, lines[0]))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    if not os.path.isdir("/tmp/.X11-unix"):
        fail("no /tmp/.X11-unix: no X server runs here (test.sh starts an Xvfb)")
    lose_display_at("lost as the window is made", first_shown_window, ["was lost"])
    lose_display_at("lost as the display is opened", first_window, ["cannot open", "was lost as it was opened"])


main()
