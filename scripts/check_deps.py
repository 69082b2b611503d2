#!/usr/bin/env python3
"""Checks the layering of the tree: which folders a file may include.

Every folder may hold a file named DEPS that states what the files in it (and
in its subfolders, unless they say otherwise) may include. One rule a line:

    +ostrellib/core          may include files below this path
    -ostrellib/graphic       may not (a narrower + can open a part again)
    +<Q                      may include system headers starting with "Q"
    -<Q                      may not
    noparent                 forget the rules of the folders above
    # a comment

Quoted includes ("a/b.h") name a path from the root of the tree; a quoted
name without a folder is looked up beside the including file first. For a
quoted include the rule with the longest matching path wins (the deeper DEPS
file wins a tie); a file may always include its own folder and the folders
below it, and a test (in tests/ or fuzz/ below an area) the area it tests;
with no matching rule the include is refused. Angle includes
(<a.h>) are allowed unless a "-<" rule matches (again, the longest match
wins). Quoted names that do not point into the tree (generated headers) are
not checked.

Besides the DEPS rules, production code never includes a test: a file
outside the test folders (tests/, any */tests/, */fuzz/ and bench/) may not
include anything inside them.

    check_deps.py [--root DIR]    exit status 0 when the tree keeps its rules,
                                  1 with one line per breach:
                                  file:line: includes "x" (rule from DEPS)
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.h', '.hpp', '.inc')
SKIPPED_TOP = {'.git'}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TEST_PARTS = {'tests', 'fuzz'}


class Rule:
    def __init__(self, allow, target, origin):
        self.allow = allow
        self.target = target      # a path, or "<prefix" for system headers
        self.origin = origin      # "folder/DEPS:line"


def read_deps(path, folder):
    rules, noparent = [], False
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            origin = '%s:%d' % (os.path.join(folder, 'DEPS') if folder else 'DEPS', number)
            if line == 'noparent':
                noparent = True
            elif line[0] in '+-' and len(line) > 1:
                rules.append(Rule(line[0] == '+', line[1:].strip().rstrip('/'), origin))
            else:
                raise SystemExit('%s: cannot read rule "%s"' % (origin, line))
    return rules, noparent


def is_test_path(rel):
    parts = rel.split('/')
    return parts[0] in ('tests', 'bench') or any(p in TEST_PARTS for p in parts[:-1])


def home_of(folder):
    """The folder whose internals a file may use: a test's area, else its own."""
    parts = folder.split('/') if folder else []
    while len(parts) > 1 and parts[-1] in TEST_PARTS:
        parts.pop()
    return '/'.join(parts)


def under(path, prefix):
    return prefix == '' or path == prefix or path.startswith(prefix + '/')


class Checker:
    def __init__(self, root):
        self.root = root
        self.cache = {}
        self.top = {e for e in os.listdir(root) if os.path.isdir(os.path.join(root, e))} - SKIPPED_TOP

    def rules_for(self, folder):
        """The rules that hold in a folder: (depth, rule) from the root down."""
        if folder in self.cache:
            return self.cache[folder]
        parent = [] if folder == '' else self.rules_for(os.path.dirname(folder))
        deps = os.path.join(self.root, folder, 'DEPS')
        rules = list(parent)
        if os.path.isfile(deps):
            own, noparent = read_deps(deps, folder)
            depth = folder.count('/') + 1 if folder else 0
            if noparent:
                rules = []
            rules += [(depth, r) for r in own]
        self.cache[folder] = rules
        return rules

    def best(self, rules, target, system):
        found = None
        for depth, rule in rules:
            if rule.target.startswith('<') != system:
                continue
            prefix = rule.target[1:] if system else rule.target
            if (target.startswith(prefix) if system else under(target, prefix)):
                key = (len(prefix), depth)
                if found is None or key >= found[0]:
                    found = (key, rule)
        return found[1] if found else None

    def resolve(self, rel_file, name):
        """The include as a path from the root, or None when it is not ours."""
        folder = os.path.dirname(rel_file)
        beside = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(os.path.join(self.root, beside)) and not beside.startswith('..'):
            return beside
        if '/' in name and name.split('/', 1)[0] in self.top:
            return os.path.normpath(name)
        return None

    def check_file(self, rel_file):
        breaches = []
        folder = os.path.dirname(rel_file)
        rules = self.rules_for(folder)
        production = not is_test_path(rel_file)
        with open(os.path.join(self.root, rel_file), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = '%s:%d: includes %s%s%s' % (rel_file, number, kind, name, '>' if kind == '<' else '"')
                if kind == '<':
                    rule = self.best(rules, name, True)
                    if rule is not None and not rule.allow:
                        breaches.append('%s (rule -%s in %s)' % (where, rule.target, rule.origin))
                    continue
                target = self.resolve(rel_file, name)
                if target is None:
                    continue
                if production and is_test_path(target):
                    breaches.append('%s (production code never includes a test)' % where)
                    continue
                if under(target, home_of(folder)):
                    continue
                rule = self.best(rules, target, False)
                if rule is None:
                    breaches.append('%s (no rule of %s allows it)' % (where, os.path.join(folder, 'DEPS') if folder else 'DEPS'))
                elif not rule.allow:
                    breaches.append('%s (rule -%s in %s)' % (where, rule.target, rule.origin))
        return breaches

    def sources(self):
        for top, dirs, files in os.walk(self.root):
            rel_top = os.path.relpath(top, self.root)
            rel_top = '' if rel_top == '.' else rel_top
            dirs[:] = sorted(d for d in dirs if not (rel_top == '' and (d in SKIPPED_TOP or d.startswith('build')))
                             and not d.startswith('.'))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(rel_top, name) if rel_top else name


def main():
    parser = argparse.ArgumentParser(description='Checks which folders the files of the tree include.')
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    checker = Checker(os.path.abspath(args.root))
    breaches, count = [], 0
    for rel in checker.sources():
        count += 1
        breaches += checker.check_file(rel)
    for b in breaches:
        print(b)
    if breaches:
        print('check_deps: %d include(s) break the layering' % len(breaches))
        return 1
    print('check_deps: %d files keep the layering' % count)
    return 0


if __name__ == '__main__':
    sys.exit(main())
