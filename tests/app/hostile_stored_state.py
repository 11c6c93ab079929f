#!/usr/bin/env python3
"""The real application under the test display with a hostile state stored in its settings file.

The settings file itself is sound; the state block it holds (what the wrapper hands the processor at
start-up) is one of the hostile texts of tests/support/hostile_xml.txt the application is tried with
(deep nesting, entities, a cut character, ...), or 2 MB of unknown parameters. Each time the
application opens its window and keeps running, tells that it kept the file aside, quits through its
close button, and leaves a clean state that holds nothing of the bad one. Fails without a display or
xdotool (test.sh gives both).
"""
import os
import shutil
import sys
import tempfile

from apptest import (VorrelsApp, fail, hostile_texts, juce_base64_decode, juce_base64_encode, properties,
                     read_settings, saved_state, settings_path, require_x, state_block, value)

APP = sys.argv[1]


def write_settings(home, block):
    os.makedirs(os.path.dirname(settings_path(home)), exist_ok=True)
    with open(settings_path(home), "wb") as f:
        f.write(properties(value("filterState", juce_base64_encode(block))))


def bad_states():
    unknown = b"<PARAMS>" + b"".join(b'<PARAM id="unknown%d" value="1"/>' % i for i in range(70000)) + b"</PARAMS>"
    return [(row.name, row.text) for row in hostile_texts(refused=True)] + [("2 MB of unknown parameters", unknown)]


class App(VorrelsApp):
    def __init__(self, home):
        super().__init__(APP, home)

    def close_settings_message(self):
        """The start-up check keeps a settings file with a hostile state aside and says so: OK first."""
        alert = self.wait_for("Settings file damaged", 60)
        if alert is None:
            fail("no message about the settings file kept aside")
        self.close_message(alert, "Settings file damaged")

    def close(self):
        self.close_settings_message()
        super().close()


def main():
    require_x()

    with open("/etc/hostname", errors="replace") as f:
        hostname = f.read().split()
    for what, text in bad_states():
        home = tempfile.mkdtemp(prefix="vorrels-state-")
        app = None
        try:
            write_settings(home, state_block(text))
            app = App(home)
            app.close()
            app = None

            stored = read_settings(home)
            if "filterState" not in stored:
                fail("%s: no state saved at quit" % what)
            block = juce_base64_decode(stored["filterState"])
            state = saved_state(stored)
            params = state.findall("PARAM")
            if len(params) != 82 or any(p.get("id").startswith("unknown") for p in params):
                fail("%s: the saved state holds %d parameters" % (what, len(params)))
            ui = state.find("UISTATE")
            name = ui.get("presetName", "") if ui is not None else ""
            if name or (hostname and hostname[0] in block.decode("utf-8")):
                fail("%s: the saved state kept something of the bad one: %r" % (what, name))
            if os.path.getsize(settings_path(home)) > 64 * 1024:
                fail("%s: the settings file is %d bytes" % (what, os.path.getsize(settings_path(home))))
            print("%s: started, quit, clean state saved" % what)
        finally:
            if app is not None:
                app.kill()
            shutil.rmtree(home, ignore_errors=True)


main()
