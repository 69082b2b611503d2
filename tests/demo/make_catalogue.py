#!/usr/bin/env python3
"""Writes the demo catalogue of the Lumavika product into a folder.

    make_catalogue.py [--small] FOLDER

FOLDER/updates.xml is the update description in English; FOLDER/updates-1031.xml
the same description with German texts, which lmv_demo_server answers a
request with "lang=1031" (the wizard in German) with. Only the texts differ:
the packages, their files and checksums are the same in both, so a package
installed in one language is the same package in the other.
FOLDER/files/<package>/<file> are the package files they list. The description names each file's download
address as "@SERVER@/files/<package>/<file>": lmv_demo_server replaces
"@SERVER@" with its own address ("http://127.0.0.1:<port>") when it serves the
description, so one catalogue works on whatever free port the server gets.
The bytes are generated from the package and file names, so every run writes
the same catalogue.

The files have the sizes a user knows from real packages (an application of
about 8 MB, a map of about 60 MB, a voice of about 5 MB, a skin and a font of
a few hundred kilobytes), so the wizard shows sizes and progress as it would
with a real server. --small writes every file at 1/1024 of its size, for
tests that only need the catalogue's shape.
"""

import argparse
import hashlib
import os
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

SERVER_PLACEHOLDER = "@SERVER@"

# Groups: name, type, English display name, whether exactly one member must be
# chosen.
GROUPS = [
    ("application", "app", "Application", True),
    ("maps", "map", "Maps", False),
    ("voices", "voice", "Voices", False),
    ("skins", "skin", "Skins", False),
    ("fonts", "font", "Fonts", False),
]

# Packages: name, version, type, required, recommended, group, English display
# name, English description, extra elements, files as (target folder, file
# name, size in bytes).
PACKAGES = [
    ("lumavika", "2.4.1", "app", True, True, "application", "Lumavika Navigator",
     "The navigation application.", "",
     [("", "Lumavika.exe", 7_812_096), ("", "Lumavika.dat", 655_360)]),
    ("map-cz", "2024.2", "map", False, True, "maps", "Czech Republic",
     "Road map of the Czech Republic.", '<map format="1f"/><country>CZ</country>',
     [("Maps", "CzechRepublic.lmm", 59_000_000), ("Maps", "CzechRepublic.idx", 3_500_000)]),
    ("voice-en-anna", "1.2", "voice", False, False, "voices", "English (Anna)",
     "Spoken directions in English.", "",
     [("Voices", "EnglishAnna.lmv", 5_300_000)]),
    ("skin-night", "1.0", "skin", False, False, "skins", "Night",
     "Dark colours for driving at night.", "",
     [("Skins", "Night.lms", 350_000)]),
    ("font-sans", "1.1", "font", False, True, "fonts", "Sans",
     "The screen font.", "",
     [("Fonts", "Sans.lmf", 420_000)]),
]

# The German texts: group name → display name; package name → (display name,
# description).
GERMAN_GROUPS = {
    "application": "Anwendung",
    "maps": "Karten",
    "voices": "Sprachansagen",
    "skins": "Designs",
    "fonts": "Schriftarten",
}
GERMAN_PACKAGES = {
    "lumavika": ("Lumavika Navigator", "Die Navigationsanwendung."),
    "map-cz": ("Tschechien", "Straßenkarte von Tschechien."),
    "voice-en-anna": ("Englisch (Anna)", "Gesprochene Fahranweisungen auf Englisch."),
    "skin-night": ("Nacht", "Dunkle Farben für die Fahrt bei Nacht."),
    "font-sans": ("Sans", "Die Bildschirmschrift."),
}

# The descriptions written: file name, xml:lang of the texts, the group texts
# and the package texts (None: the English ones of the tables above).
LANGUAGES = [
    ("updates-1031.xml", "de", GERMAN_GROUPS, GERMAN_PACKAGES),
    ("updates.xml", "en", None, None),
]

# --small divides every file's size by this.
SMALL_DIVISOR = 1024


def pattern_bytes(seed, size):
    """Reproducible bytes: SHAKE-256 output of the seed (a standard function, so
    the same on every machine and Python version)."""
    return hashlib.shake_256(seed.encode()).digest(size)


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


def write_files(folder, name, files):
    """Writes a package's files; (target folder, file name, relative path, MD5)
    of each."""
    written = []
    for target_dir, file_name, file_size in files:
        data = pattern_bytes(f"{name}/{file_name}", file_size)
        relative = f"files/{name}/{file_name}"
        write_atomically(os.path.join(folder, *relative.split("/")), data)
        written.append((target_dir, file_name, relative, hashlib.md5(data).hexdigest()))
    return written


def description(lang, group_texts, package_texts, packages):
    """The update description's text; packages as (entry of PACKAGES, size,
    written files)."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<updates version="3">', " <groups>"]
    for name, kind, display, one in GROUPS:
        if group_texts is not None:
            display = group_texts[name]
        required = ' required="one"' if one else ""
        lines.append(f"  <group name={quoteattr(name)} type={quoteattr(kind)}{required}>"
                     f"<display-name xml:lang={quoteattr(lang)}>{escape(display)}</display-name></group>")
    lines += [" </groups>", " <packages>"]
    for entry, size, written in packages:
        name, version, kind, required, recommended, group, display, text, extra, _ = entry
        if package_texts is not None:
            display, text = package_texts[name]
        lines.append(f"  <package name={quoteattr(name)} version={quoteattr(version)} type={quoteattr(kind)}"
                     f" required=\"{str(required).lower()}\" recommended=\"{str(recommended).lower()}\">")
        lines.append(f"   <display-name xml:lang={quoteattr(lang)}>{escape(display)}</display-name>"
                     f"<description>{escape(text)}</description>"
                     f"<size>{size}</size><in-group>{escape(group)}</in-group>{extra}")
        for target_dir, file_name, relative, md5 in written:
            dstdir = f" dstdir={quoteattr(target_dir)}" if target_dir else ""
            lines.append(f"   <file><path{dstdir}>{escape(file_name)}</path>"
                         f"<checksum>{md5}</checksum>"
                         f"<url>{SERVER_PLACEHOLDER}/{relative}</url></file>")
        lines.append("  </package>")
    lines += [" </packages>", "</updates>", ""]
    return "\n".join(lines)


def make_catalogue(folder, small=False):
    packages = []
    for entry in PACKAGES:
        name, files = entry[0], entry[-1]
        if small:
            files = [(target, file_name, max(1, file_size // SMALL_DIVISOR))
                     for target, file_name, file_size in files]
        size = sum(file_size for _, _, file_size in files)
        packages.append((entry, size, write_files(folder, name, files)))
    # updates.xml last: a catalogue that has it is whole.
    for file_name, lang, group_texts, package_texts in LANGUAGES:
        text = description(lang, group_texts, package_texts, packages)
        write_atomically(os.path.join(folder, file_name), text.encode("utf-8"))


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the demo catalogue into FOLDER.")
    parser.add_argument("--small", action="store_true", help="every file at 1/%d of its size" % SMALL_DIVISOR)
    parser.add_argument("folder")
    args = parser.parse_args(argv[1:])
    make_catalogue(args.folder, args.small)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
