#!/usr/bin/env python3
"""Writes the demo catalogue of the Lumavika product into a folder.

    make_catalogue.py FOLDER

FOLDER/updates.xml is the update description; FOLDER/files/<package>/<file>
are the package files it lists. The description names each file's download
address as "@SERVER@/files/<package>/<file>": lmv_demo_server replaces
"@SERVER@" with its own address ("http://127.0.0.1:<port>") when it serves the
description, so one catalogue works on whatever free port the server gets.
The bytes are generated from the package and file names, so every run writes
the same catalogue.
"""

import hashlib
import os
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

SERVER_PLACEHOLDER = "@SERVER@"

# Groups: name, type, display name, whether exactly one member must be chosen.
GROUPS = [
    ("application", "app", "Application", True),
    ("maps", "map", "Maps", False),
    ("voices", "voice", "Voices", False),
    ("skins", "skin", "Skins", False),
    ("fonts", "font", "Fonts", False),
]

# Packages: name, version, type, required, recommended, group, display name,
# description, extra elements, files as (target folder, file name, size).
PACKAGES = [
    ("lumavika", "2.4.1", "app", True, True, "application", "Lumavika Navigator",
     "The navigation application.", "",
     [("", "Lumavika.exe", 6144), ("", "Lumavika.dat", 2048)]),
    ("map-cz", "2024.2", "map", False, True, "maps", "Czech Republic",
     "Road map of the Czech Republic.", '<map format="1f"/><country>CZ</country>',
     [("Maps", "CzechRepublic.lmm", 8192), ("Maps", "CzechRepublic.idx", 1024)]),
    ("voice-en-anna", "1.2", "voice", False, False, "voices", "English (Anna)",
     "Spoken directions in English.", "",
     [("Voices", "EnglishAnna.lmv", 4096)]),
    ("skin-night", "1.0", "skin", False, False, "skins", "Night",
     "Dark colours for driving at night.", "",
     [("Skins", "Night.lms", 3072)]),
    ("font-sans", "1.1", "font", False, True, "fonts", "Sans",
     "The screen font.", "",
     [("Fonts", "Sans.lmf", 2048)]),
]


def pattern_bytes(seed, size):
    """Reproducible bytes: SHA-256 of the seed and a counter, block after block."""
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(f"{seed}:{counter}".encode()).digest()
        counter += 1
    return bytes(out[:size])


def write_atomically(path, data):
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(data)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def make_catalogue(folder):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<updates version="3">', " <groups>"]
    for name, kind, display, one in GROUPS:
        required = ' required="one"' if one else ""
        lines.append(f"  <group name={quoteattr(name)} type={quoteattr(kind)}{required}>"
                     f"<display-name xml:lang=\"en\">{escape(display)}</display-name></group>")
    lines += [" </groups>", " <packages>"]
    for (name, version, kind, required, recommended, group, display, description,
         extra, files) in PACKAGES:
        size = sum(file_size for _, _, file_size in files)
        lines.append(f"  <package name={quoteattr(name)} version={quoteattr(version)} type={quoteattr(kind)}"
                     f" required=\"{str(required).lower()}\" recommended=\"{str(recommended).lower()}\">")
        lines.append(f"   <display-name xml:lang=\"en\">{escape(display)}</display-name>"
                     f"<description>{escape(description)}</description>"
                     f"<size>{size}</size><in-group>{escape(group)}</in-group>{extra}")
        for target_dir, file_name, file_size in files:
            data = pattern_bytes(f"{name}/{file_name}", file_size)
            relative = f"files/{name}/{file_name}"
            write_atomically(os.path.join(folder, *relative.split("/")), data)
            dstdir = f" dstdir={quoteattr(target_dir)}" if target_dir else ""
            lines.append(f"   <file><path{dstdir}>{escape(file_name)}</path>"
                         f"<checksum>{hashlib.md5(data).hexdigest()}</checksum>"
                         f"<url>{SERVER_PLACEHOLDER}/{relative}</url></file>")
        lines.append("  </package>")
    lines += [" </packages>", "</updates>", ""]
    write_atomically(os.path.join(folder, "updates.xml"), "\n".join(lines).encode("utf-8"))


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} FOLDER", file=sys.stderr)
        return 2
    make_catalogue(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
