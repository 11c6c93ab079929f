#!/usr/bin/env python3
"""The table of XML texts from outside (hostile_xml.txt beside this file, which says what the columns
mean), for the application's scripts (through apptest.py) and the fuzz corpus.

    hostile_xml.py corpus FOLDER   writes each text into FOLDER as inputs of the XML reader's fuzz target:
                                   once under the preset limits, once under the settings limits
"""
import collections
import os
import re
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile_xml.txt")
READINGS = ("none", "tooLarge", "badEncoding", "declaration", "tooDeep", "malformed")

Row = collections.namedtuple("Row", "name text reading app")


def _bad_table(line, what):
    raise ValueError("%s:%d: %s" % (TABLE, line, what))


def _decode(written, line):
    """A written text's bytes: \\xHH and \\\\ escapes, {piece*N} repeats."""
    out = bytearray()
    i = 0
    while i < len(written):
        c = written[i]
        if c == "\\":
            if written[i + 1 : i + 2] == "\\":
                out += b"\\"
                i += 2
                continue
            if not re.fullmatch(r"x[0-9A-Fa-f]{2}", written[i + 1 : i + 4]):
                _bad_table(line, "an escape that is neither \\xHH nor \\\\")
            out.append(int(written[i + 2 : i + 4], 16))
            i += 4
        elif c == "{":
            end = written.find("}", i)
            star = written.rfind("*", i, end) if end >= 0 else -1
            if star < 0:
                _bad_table(line, "a repeat that is not {piece*N}")
            out += _decode(written[i + 1 : star], line) * int(written[star + 1 : end])
            i = end + 1
        else:
            out += c.encode("utf-8")
            i += 1
    return bytes(out)


def rows():
    """Every row of the table, in its order."""
    table = []
    with open(TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip(" \t\r\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("    "):
                if not table:
                    _bad_table(number, "a text line before any row")
                table[-1] = table[-1]._replace(text=table[-1].text + _decode(line[4:], number))
                continue
            parts = line.split(" ", 2)
            if len(parts) != 3:
                _bad_table(number, 'a row that is not "<reading> <use> <name>"')
            reading, use, name = parts
            if reading not in READINGS:
                _bad_table(number, "an unknown reading")
            if use not in ("app", "-"):
                _bad_table(number, "a use that is neither app nor -")
            table.append(Row(name, b"", reading, use == "app"))
    return table


def for_the_application(refused):
    """The rows the real application is tried with: those our reader refuses, or those it reads. Never
    none, so that a script cannot pass without trying any."""
    chosen = [r for r in rows() if r.app and (r.reading != "none") == refused]
    if not chosen:
        raise ValueError("%s: no row for the application that our reader %s" % (TABLE, "refuses" if refused else "reads"))
    return chosen


def as_settings_file(text):
    """A text of the table as a settings file: its document element PARAMS renamed PROPERTIES."""
    return text.replace(b"PARAMS", b"PROPERTIES")


def write_corpus(folder):
    """Each text as fuzz inputs. The target reads the first byte as its choice: "P" the preset limits
    and the indented writer, "S" the settings limits and the one-line writer."""
    os.makedirs(folder, exist_ok=True)
    for row in rows():
        slug = re.sub(r"[^a-z0-9]+", "-", row.name.lower()).strip("-")
        for choice, limits in ((b"P", "preset"), (b"S", "settings")):
            with open(os.path.join(folder, "table-%s-%s" % (slug, limits)), "wb") as f:
                f.write(choice + row.text)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "corpus":
        sys.exit(__doc__)
    write_corpus(sys.argv[2])
