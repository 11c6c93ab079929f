#!/usr/bin/env python3
"""The real application on a 256 KiB tmpfs holding its whole HOME, through faults users and crashes
leave behind. At the end of each case the user's last good settings (display scale 1.25; a window
position) are back in the settings file.

- Four starts: two good ones; then the file cut in half on a full disk (the last good copy cannot be
  put in place: the user is told, nothing is saved over it); then with room again (it is put back);
  then once more (a clean start that keeps the last good copy as it is).
- The settings file is a symbolic link into a dotfiles folder: written through the link.
- A folder where the settings file should be; a settings file nobody may read (the application run
  without the capabilities that let root read it anyway): one its owner may write (mode 200) is kept
  aside as unreadable, one its owner may not write either (mode 000) is left where it is.
- ~/.config a link to a folder that does not exist: told at the start, nothing made, nothing more said
  at the quit.
- Temporary files a killed save of ours left in our folders are removed at the next start, and only
  those.
- A file where the user preset folder should be; a user preset that is a link; a typed preset name
  longer than a saved one reads back.
- Root with HOME at another user's home: the start is refused (status 1, the user named), nothing made there.
- A value that cannot be written back (XML as text, too deep once written) is left out alone, with the
  original kept and the user told; beside a file at the names limit, the user's scale is saved and a
  foreign key left out instead.
Exit 77 (skipped) without root, who alone can mount the tmpfs.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import apptest
from apptest import (VorrelsApp, fail, fill_volume, mount_tmpfs, press_until, properties, read_settings,
                     require_tools, require_x, root_only, unmount, value, wait_until, xdotool)
from apptest import settings_path as settings_file

APP = sys.argv[1]
USER_SCALE = "1.25"


USERS_SETTINGS = properties(value("displayScale", USER_SCALE) + value("windowX", "40") + value("windowY", "30"))


def backup_file(home):
    return settings_file(home) + ".backup"


def preset_folder(home):
    return os.path.join(home, ".config", "Vorrels", "User")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def expect_users_settings(home, case):
    settings = read_settings(home)
    if settings.get("displayScale") != USER_SCALE:
        fail("%s: the settings file holds display scale %r, not the user's" % (case, settings.get("displayScale")))
    if "windowX" not in settings:
        fail("%s: the settings file holds no window position" % case)


class App(VorrelsApp):
    def __init__(self, home, prefix=()):
        super().__init__(APP, home, prefix)
        self.home = home

    def expect_message(self, title, case):
        alert = self.wait_for(title, 60)
        if alert is None:
            fail("%s: no message %r" % (case, title))
        self.close_message(alert, title)

    def expect_no_message(self, case):
        for title in ("Settings file damaged", "Settings restored", "Settings not restored", "Settings file blocked",
                      "Settings file cannot be read"):
            if self.wait_for(title, 0.3) is not None:
                fail("%s: a message %r at a clean start" % (case, title))

    def expect_scale(self, scale, case):
        if self.scale() != scale:
            fail("%s: the window opened at scale %s, expected %s" % (case, self.scale(), scale))

    def wait_started(self):
        """The start succeeded: the file it started with became the last good copy."""
        wait_until(lambda: os.path.exists(backup_file(self.home))
                   and os.path.exists(settings_file(self.home)), 10, "no last good copy after the start")


class Volume:
    """HOME on a 256 KiB tmpfs for one case; unmounted and removed at the end."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vorrels-faults-")
        mount_tmpfs(self.home, "256k", mode=0o755)
        self.app = None

    def __enter__(self):
        return self

    def __exit__(self, *args):
        if self.app is not None:
            self.app.kill()
        unmount(self.home)
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, prefix=()):
        self.app = App(self.home, prefix)
        return self.app

    def quit(self):
        self.app.quit_by_signal()
        self.app = None


def four_starts():
    case = "four starts"
    with Volume() as v:
        # With the browser's favourites, more than the one page left free below.
        favourites = "".join(value("fav_user_preset_%02d.xml" % i, "1") for i in range(80))
        write(settings_file(v.home), properties(value("displayScale", USER_SCALE) + favourites))
        for _ in range(2):
            v.start().wait_started()
            v.app.expect_scale(1.25, case)
            v.quit()
        users = read(backup_file(v.home))

        # Cut in half, and a disk with one free page: too little for the last good copy.
        saved = read(settings_file(v.home))
        write(settings_file(v.home), saved[: len(saved) // 2])
        filler = fill_volume(os.path.dirname(settings_file(v.home)), leave=4096)
        app = v.start()
        app.expect_message("Settings file damaged", case + ", full disk")
        app.expect_scale(1.0, case + ", full disk")
        v.quit()
        if os.path.exists(settings_file(v.home)):
            fail("%s: defaults were saved where the last good copy must go" % case)
        if read(backup_file(v.home)) != users:
            fail("%s: the last good copy changed on a full disk" % case)

        os.remove(filler)
        app = v.start()
        app.expect_message("Settings restored", case + ", room again")
        app.expect_scale(1.25, case + ", room again")
        v.quit()

        app = v.start()
        app.expect_no_message(case + ", once more")
        app.expect_scale(1.25, case + ", once more")
        app.wait_started()
        v.quit()
        expect_users_settings(v.home, case)
        if read_settings_file(backup_file(v.home)).get("displayScale") != USER_SCALE:
            fail("%s: the last good copy no longer holds the user's settings" % case)
        print("%s: told, nothing saved over the last good copy, brought back" % case)


def read_settings_file(path):
    return {e.get("name"): e.get("val") for e in ET.parse(path).getroot().iter("VALUE")}


def symbolic_link_settings():
    case = "linked settings file"
    with Volume() as v:
        real = os.path.join(v.home, "dotfiles", "Vorrels.settings")
        write(real, properties(value("displayScale", "1.0")))
        os.makedirs(os.path.dirname(settings_file(v.home)))
        os.symlink("../dotfiles/Vorrels.settings", settings_file(v.home))

        app = v.start()
        app.wait_started()
        press_until(app.window, "ctrl+plus", lambda: read_settings_file(real).get("displayScale") != "1.0", 60,
                    "%s: the new scale did not reach the linked file" % case)  # stored at once
        if read_settings_file(real).get("displayScale") != USER_SCALE:
            fail("%s: the linked file holds display scale %r" % (case, read_settings_file(real).get("displayScale")))
        v.quit()
        if not os.path.islink(settings_file(v.home)):
            fail("%s: the link was replaced by a file" % case)
        expect_users_settings(v.home, case)
        print("%s: written through the link, the link kept" % case)


def folder_in_place():
    case = "folder in place of the settings file"
    with Volume() as v:
        write(backup_file(v.home), USERS_SETTINGS)
        os.makedirs(settings_file(v.home))

        app = v.start()
        app.expect_message("Settings file blocked", case)
        app.expect_scale(1.25, case)  # the last good copy, read where it is
        v.quit()
        if not os.path.isdir(settings_file(v.home)):
            fail("%s: the folder was not left alone" % case)

        os.rmdir(settings_file(v.home))  # as the user does after the message
        app = v.start()
        app.expect_message("Settings restored", case)
        v.quit()
        expect_users_settings(v.home, case)
        print("%s: named, left alone, the last good copy brought back" % case)


def without_root_reading():
    """The command to run the application under so that root cannot read a file whatever its mode."""
    if os.geteuid() != 0:
        return ()
    # Root reads a mode-000 file anyway; without these two capabilities it cannot.
    require_tools("setpriv")
    prefix = ("setpriv", "--inh-caps=-dac_override,-dac_read_search",
              "--bounding-set=-dac_override,-dac_read_search")
    dropped = subprocess.run([*prefix, "true"], capture_output=True, text=True)
    if dropped.returncode != 0:
        fail("root's capabilities to read any file could not be dropped: " + dropped.stderr.strip())
    return prefix


def identity(path):
    info = os.lstat(path)
    return (info.st_ino, info.st_mode, info.st_size, info.st_mtime_ns)


def unreadable_file():
    prefix = without_root_reading()

    case = "unreadable settings file its owner may write"
    with Volume() as v:
        write(backup_file(v.home), USERS_SETTINGS)
        write(settings_file(v.home), USERS_SETTINGS)
        os.chmod(settings_file(v.home), 0o200)

        app = v.start(prefix)
        app.expect_message("Settings file cannot be read", case)
        app.expect_scale(1.25, case)
        v.quit()
        folder = os.path.dirname(settings_file(v.home))
        if not [n for n in os.listdir(folder) if n.startswith("Vorrels.settings.unreadable-")]:
            fail("%s: the unreadable file was not kept aside under its own name" % case)
        expect_users_settings(v.home, case)
        print("%s: called unreadable, kept aside, the last good copy used" % case)

    case = "unreadable settings file its owner may not write"
    with Volume() as v:
        write(backup_file(v.home), USERS_SETTINGS)
        write(settings_file(v.home), USERS_SETTINGS)
        os.chmod(settings_file(v.home), 0)
        before = identity(settings_file(v.home))

        app = v.start(prefix)
        app.expect_message("Settings file cannot be read", case)
        app.expect_scale(1.25, case)  # the last good copy, read where it is
        v.quit()
        folder = os.path.dirname(settings_file(v.home))
        aside = [n for n in os.listdir(folder) if n.startswith("Vorrels.settings.") and n[-1].isdigit()]
        if aside:
            fail("%s: the file was moved aside: %s" % (case, aside))
        if identity(settings_file(v.home)) != before:
            fail("%s: the file was replaced or changed" % case)
        print("%s: named, left where it is, the last good copy used where it is" % case)


def dangling_config_folder():
    case = "~/.config a link to a folder that does not exist"
    with Volume() as v:
        config = os.path.join(v.home, ".config")
        os.symlink("gone", config)

        app = v.start()
        app.expect_message("Settings file cannot be reached", case)
        # The quit says nothing more: it ends by itself, with no message waiting for a click.
        app.process.send_signal(signal.SIGINT)
        deadline = time.time() + 15
        while app.process.poll() is None and time.time() < deadline:
            if app.windows("Settings not saved"):
                fail("%s: a second message at the quit" % case)
            time.sleep(0.05)
        app.wait_quit("Ctrl-C")
        v.app = None
        if not os.path.islink(config) or os.path.exists(os.path.join(v.home, "gone")):
            fail("%s: something was made in place of the link or where it leads" % case)
        print("%s: told at the start, nothing made, nothing more said" % case)


def leftover_temporary_files():
    case = "leftover temporary files"
    with Volume() as v:
        config = os.path.dirname(settings_file(v.home))
        presets = preset_folder(v.home)
        write(settings_file(v.home), USERS_SETTINGS)
        ours = [os.path.join(config, ".Vorrels_tempk3Jd9a.settings"),
                os.path.join(config, ".Vorrels.settings_tempk3Jd9a.backup"),
                os.path.join(presets, ".Bass one_tempk3Jd9a.xml")]
        others = [os.path.join(config, ".other_tempk3Jd9a.settings"), os.path.join(config, "Vorrels.notes"),
                  os.path.join(presets, "Bass one.xml"), os.path.join(presets, ".Bass one_temp12.xml")]
        for path in ours + others:
            write(path, b"<PROPERTIES>")

        v.start().wait_started()
        wait_until(lambda: not any(os.path.exists(p) for p in ours), 10, "%s: ours were not removed" % case)
        v.quit()
        missing = [p for p in others if not os.path.exists(p)]
        if missing:
            fail("%s: files not ours were removed: %s" % (case, missing))
        expect_users_settings(v.home, case)
        print("%s: ours removed, nothing else" % case)


def file_in_place_of_preset_folder():
    case = "file in place of the preset folder"
    with Volume() as v:
        write(settings_file(v.home), properties(value("displayScale", "1.0")))
        write(preset_folder(v.home), b"notes")

        app = v.start()
        app.wait_started()
        app.preset_menu(1)  # "Save preset"
        wait_until(app.notice_shown, 10, "%s: no notice after the save" % case)
        v.quit()
        if read(preset_folder(v.home)) != b"notes":
            fail("%s: the file was changed" % case)
        print("%s: the save refused with a notice, the file left alone" % case)


def linked_preset_and_long_name():
    case = "linked preset leading out of the preset folder"
    with Volume() as v:
        write(settings_file(v.home), properties(value("displayScale", "1.0")))
        outside = os.path.join(v.home, "dotfiles", "Bass.xml")
        original = b'<PARAMS displayName="Bass"><PARAM id="drive" value="7"/></PARAMS>'
        write(outside, original)
        folder = preset_folder(v.home)
        os.makedirs(os.path.join(folder, "packs"))
        link = os.path.join(folder, "Bass.xml")
        os.symlink(outside, link)
        inside = os.path.join(folder, "packs", "Lead.xml")
        write(inside, b'<PARAMS displayName="Lead"><PARAM id="drive" value="3"/></PARAMS>')
        inner_link = os.path.join(folder, "Lead.xml")
        os.symlink("packs/Lead.xml", inner_link)

        app = v.start()
        app.wait_started()
        app.load_preset_file(link)
        if app.notice_shown():
            fail("%s: the preset was refused" % case)

        # "Save preset": the preset loaded from this file, saved again: refused, the user's file left alone.
        app.preset_menu(1)
        wait_until(app.notice_shown, 10, "%s: no notice" % case)
        if read(outside) != original or not os.path.islink(link):
            fail("%s: the file outside the folder was changed" % case)
        print("%s: the save refused with a notice, the file outside left alone" % case)
        app.dismiss_notice()

        case = "linked preset inside the preset folder"
        app.load_preset_file(inner_link)
        app.preset_menu(1)
        wait_until(lambda: b'id="cutoff"' in read(inside) or b"filterCutoff" in read(inside), 10,
                   "%s: the save did not reach the linked file" % case)
        if not os.path.islink(inner_link):
            fail("%s: the link was replaced by a file" % case)
        print("%s: saved through the link, the link kept" % case)

        case = "long preset name"
        app.preset_menu(2)  # "Save preset as..."
        app.dialog("Save preset")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "1", "n" * 300)
        xdotool("key", "Return")
        target = os.path.join(preset_folder(v.home), "n" * 100 + ".xml")
        wait_until(lambda: os.path.exists(target), 20, "%s: no preset file" % case)
        app.close()
        v.app = None
        shown = ET.parse(target).getroot().get("displayName")
        if shown != "n" * 256:
            fail("%s: saved as a name of %d characters" % (case, len(shown)))
        state = apptest.saved_state(read_settings(v.home)).find("UISTATE")
        if state.get("presetName") != shown:
            fail("%s: the preset is named %d characters, its file %d" % (case, len(state.get("presetName")), len(shown)))
        print("%s: held to the 256 characters that read back" % case)


def root_in_another_users_home():
    case = "root in another user's home"
    user, group = 12345, 23456
    with Volume() as v:
        os.chown(v.home, user, group)
        app = apptest.AppProcess(APP, v.home)  # refused before any window: one line, status 1
        app.wait_quit("the refused start", expect_code=1)
        if "belongs to the user with id 12345" not in app.output():
            fail("%s: the refusal does not name the user: %r" % (case, app.output()))
        if os.listdir(v.home):
            fail("%s: made in the user's home: %s" % (case, os.listdir(v.home)))
        print("%s: refused with status 1, nothing made there" % case)


def original_copies(home):
    folder = os.path.dirname(settings_file(home))
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.startswith("Vorrels.settings.original-"))


def value_that_cannot_be_written_back():
    case = "a value too deep once written"
    with Volume() as v:
        # Another program's key holding XML as text, 15 levels deep: 17 once written as an element.
        deep = "&lt;a&gt;" * 15 + "&lt;/a&gt;" * 15
        users = properties(value("displayScale", USER_SCALE) + value("windowX", "40") + value("windowY", "30")
                           + value("other", deep))
        write(settings_file(v.home), users)

        app = v.start()
        app.expect_message("Settings left out", case)
        app.expect_scale(1.25, case)
        v.quit()
        expect_users_settings(v.home, case)
        if "other" in read_settings(v.home):
            fail("%s: the value that cannot be written back is still there" % case)
        if [read(p) for p in original_copies(v.home)] != [users]:
            fail("%s: the file as it was is not kept once, byte for byte" % case)

        app = v.start()
        app.expect_no_message(case + ", the next start")
        if app.wait_for("Settings left out", 0.3) is not None:
            fail("%s: told again at the next start" % case)
        app.expect_scale(1.25, case + ", the next start")
        v.quit()
        expect_users_settings(v.home, case + ", the next start")
        print("%s: that value alone left out, told once, the original kept" % case)


def file_at_the_names_limit():
    case = "a file at the names limit"
    with Volume() as v:
        # 512 names (PROPERTIES, VALUE, name and 509 of another program's), "val" not among them: our first
        # plain value is one name too many.
        foreign = "".join('<VALUE name="k%03d"><t%03d/></VALUE>' % (i, i) for i in range(509))
        write(settings_file(v.home), properties(foreign))

        app = v.start()
        app.wait_started()
        press_until(app.window, "ctrl+plus", lambda: read_settings(v.home).get("displayScale") == USER_SCALE, 60,
                    "%s: the new scale was not saved" % case)
        app.expect_message("Settings left out", case)
        kept = original_copies(v.home)
        if len(kept) != 1 or b'name="k508"' not in read(kept[0]):
            fail("%s: the file as it was is not kept before a foreign key is left out" % case)
        v.quit()

        app = v.start()
        app.expect_no_message(case + ", the next start")
        app.expect_scale(1.25, case + ", the next start")
        v.quit()
        saved = read_settings(v.home)
        if "k000" not in saved or "k508" in saved or saved.get("displayScale") != USER_SCALE:
            fail("%s: the next start has %d keys, scale %r" % (case, len(saved), saved.get("displayScale")))
        print("%s: the user's settings saved, the last foreign key left out, the original kept" % case)


CASES = {
    "four starts": four_starts,
    "linked settings": symbolic_link_settings,
    "folder in place": folder_in_place,
    "unreadable": unreadable_file,
    "dangling config": dangling_config_folder,
    "leftovers": leftover_temporary_files,
    "preset folder is a file": file_in_place_of_preset_folder,
    "linked preset": linked_preset_and_long_name,
    "root in another user's home": root_in_another_users_home,
    "value that cannot be written back": value_that_cannot_be_written_back,
    "file at the names limit": file_at_the_names_limit,
}


def main():
    require_x()
    if not root_only("every case (HOME on a tmpfs)"):
        return
    only = sys.argv[2] if len(sys.argv) > 2 else None
    for name, run in CASES.items():
        if only is None or only == name:
            run()


main()
