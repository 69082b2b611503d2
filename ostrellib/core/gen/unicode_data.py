"""Readers for the Unicode character database files used by the table generators."""
import os

UNICODE_DIR = os.environ.get("UNICODE_DIR", "/usr/share/unicode")
MAX_AGE = (5, 0)


def _lines(name):
    with open(os.path.join(UNICODE_DIR, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def ages():
    """Code point -> (major, minor) of the version that assigned it."""
    result = {}
    for fields in _lines("DerivedAge.txt"):
        span, version = fields[0], fields[1]
        major, minor = (int(x) for x in version.split(".")[:2])
        first, _, last = span.partition("..")
        for cp in range(int(first, 16), int(last or first, 16) + 1):
            result[cp] = (major, minor)
    return result


def old_enough(age_map, cp):
    return cp in age_map and age_map[cp] <= MAX_AGE


def simple_folding():
    """Simple case folding (status C and S) restricted to characters of the supported version."""
    age_map = ages()
    result = {}
    for fields in _lines("CaseFolding.txt"):
        cp, status, target = int(fields[0], 16), fields[1], fields[2]
        if status not in ("C", "S"):
            continue
        target = int(target, 16)
        if old_enough(age_map, cp) and old_enough(age_map, target):
            result[cp] = target
    return result


class Char:
    __slots__ = ("cp", "name", "category", "decomposition", "upper", "lower")


def unicode_data():
    """Code point -> Char for every character of the supported version (ranges skipped)."""
    age_map = ages()
    result = {}
    for fields in _lines("UnicodeData.txt"):
        cp = int(fields[0], 16)
        if not old_enough(age_map, cp) or fields[1].startswith("<"):
            continue
        c = Char()
        c.cp = cp
        c.name = fields[1]
        c.category = fields[2]
        c.decomposition = fields[5]
        c.upper = int(fields[12], 16) if fields[12] else None
        c.lower = int(fields[13], 16) if fields[13] else None
        result[cp] = c
    # Case mappings that point at characters of a later version do not exist yet.
    for c in result.values():
        if c.upper is not None and c.upper not in result:
            c.upper = None
        if c.lower is not None and c.lower not in result:
            c.lower = None
    return result
