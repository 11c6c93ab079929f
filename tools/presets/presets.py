#!/usr/bin/env python3
"""Writes the factory content from the preset table (table.py): the 64 preset files and the manifest.

    python3 tools/presets/presets.py            writes resources/presets/*.xml and resources/manifest.xml
    python3 tools/presets/presets.py --check    compares the committed files with the table (exit 1 on a difference)

Every name is checked against the parameters of the layout (parameters.json, written from the layout
itself) and every value against its parameter's range and choices before anything is written.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from parameters import BY_ID, PARAMETERS, UNSTORED  # noqa: E402
from table import CATEGORIES, PRESETS  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PRESET_DIR = os.path.join(ROOT, "resources", "presets")
MANIFEST = os.path.join(ROOT, "resources", "manifest.xml")

# ------------------------------------------------------------------------------------------------
# Writing

ENVELOPES = {"osc1Env": "osc1Dcw", "osc2Env": "osc2Dcw", "filterEnv": "filter", "amp": "amp"}


def file_stem(name):
    return name.replace(" ", "_")


def resolve(entry):
    """The preset's value of every parameter, in real units (choice and bool as item index)."""
    values = {p["id"]: p["default"] if p["kind"] != "bool" else int(p["default"]) for p in PARAMETERS}

    def put(pid, value):
        if pid not in BY_ID:
            raise ValueError("%s: no parameter '%s'" % (entry["name"], pid))
        values[pid] = value

    for key, value in entry["values"].items():
        if key in ENVELOPES:
            for suffix, part in zip(("Attack", "Decay", "Sustain", "Release"), value):
                put(ENVELOPES[key] + suffix, part)
            continue
        if key in UNSTORED:
            raise ValueError("%s: '%s' is not stored in factory files" % (entry["name"], key))
        put(key, value)
    if entry["mods"] is not None:
        if len(entry["mods"]) > 4:
            raise ValueError("%s: more than four modulation slots" % entry["name"])
        for n in range(1, 5):
            slot = entry["mods"][n - 1] if n <= len(entry["mods"]) else ("off", "off", 0.0)
            source, destination, amount = slot[:3]
            curve = slot[3] if len(slot) > 3 else "lin"
            put("mod%dSource" % n, source)
            put("mod%dDest" % n, destination)
            put("mod%dAmount" % n, amount)
            put("matrix%dCurve" % n, curve)
    return {pid: encode(entry["name"], BY_ID[pid], value) for pid, value in values.items()}


def encode(preset_name, parameter, value):
    """Checks a value against its parameter and turns it into the number stored in the file."""
    where = "%s: %s" % (preset_name, parameter["id"])
    if parameter["kind"] == "choice":
        if isinstance(value, str):
            if value not in parameter["items"]:
                raise ValueError("%s: '%s' is not one of %s" % (where, value, parameter["items"]))
            return parameter["items"].index(value)
        if not isinstance(value, int) or not 0 <= value < len(parameter["items"]):
            raise ValueError("%s: bad choice %r" % (where, value))
        return value
    if parameter["kind"] == "bool":
        return int(bool(value))
    value = float(value)
    if not parameter["min"] <= value <= parameter["max"]:
        raise ValueError("%s: %r outside %r..%r" % (where, value, parameter["min"], parameter["max"]))
    return value


def format_value(parameter, value):
    if parameter["kind"] != "float":
        return str(value)
    text = ("%.6f" % value).rstrip("0")
    text = text + "0" if text.endswith(".") else text
    return "0.0" if text == "-0.0" else text


def preset_xml(entry):
    values = resolve(entry)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<PARAMS>"]
    for parameter in PARAMETERS:
        if parameter["id"] in UNSTORED:
            continue
        lines.append('  <PARAM id="%s" value="%s"/>' % (parameter["id"], format_value(parameter, values[parameter["id"]])))
    lines.append("</PARAMS>")
    return "\n".join(lines) + "\n"


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def manifest_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<presetManifest version="1">']
    for category_id, category_name in CATEGORIES:
        entries = [e for e in PRESETS if e["category"] == category_id]
        lines.append('  <category id="%s" name="%s" displayCount="%d">'
                     % (escape(category_id), escape(category_name), len(entries)))
        for e in entries:
            stem = file_stem(e["name"])
            lines.append('    <preset xml="%s.xml" displayName="%s" flagship="%s">'
                         % (stem, escape(e["name"]), "true" if e["flagship"] else "false"))
            lines.append("      <description>%s</description>" % escape(e["description"]))
            if e["signature"]:
                lines.append("      <signature>")
                for label, value in e["signature"]:
                    lines.append('        <pair label="%s" value="%s"/>' % (escape(label), escape(value)))
                lines.append("      </signature>")
            lines.append('      <preview src="%s_preview.png"/>' % stem)
            lines.append("    </preset>")
        lines.append("  </category>")
    lines.append("</presetManifest>")
    return "\n".join(lines) + "\n"


def check_table():
    known = {c for c, _ in CATEGORIES}
    names = [e["name"] for e in PRESETS]
    assert len(names) == len(set(names)), "two presets share a name"
    for e in PRESETS:
        assert e["category"] in known, e["name"]
        assert e["description"], e["name"]
        assert (len(e["signature"]) == 6) == e["flagship"], e["name"] + ": a flagship has six signature pairs"
    settings = {}
    for e in PRESETS:
        key = tuple(sorted(resolve(e).items()))
        assert key not in settings, "%s has the same settings as %s" % (e["name"], settings.get(key))
        settings[key] = e["name"]


def outputs():
    files = {os.path.join(PRESET_DIR, file_stem(e["name"]) + ".xml"): preset_xml(e) for e in PRESETS}
    files[MANIFEST] = manifest_xml()
    return files


def main(argv):
    try:
        check_table()
        files = outputs()
    except ValueError as error:
        print("preset table: %s" % error)
        return 1
    if "--check" in argv:
        stale = []
        for path, text in sorted(files.items()):
            try:
                with open(path, "rb") as f:
                    same = f.read() == text.encode("utf-8")
            except OSError:
                same = False
            if not same:
                stale.append(path)
        extra = sorted(set(os.path.join(PRESET_DIR, n) for n in os.listdir(PRESET_DIR) if n.endswith(".xml"))
                       - set(files)) if os.path.isdir(PRESET_DIR) else []
        for path in stale:
            print("differs from the preset table: " + os.path.relpath(path, ROOT))
        for path in extra:
            print("not in the preset table: " + os.path.relpath(path, ROOT))
        return 1 if stale or extra else 0
    os.makedirs(PRESET_DIR, exist_ok=True)
    for path, text in files.items():
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
    print("wrote %d presets and the manifest" % (len(files) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
