#!/usr/bin/env python3
"""The layering check on small planted trees: each breach is found and named
with its file, line and rule; what the rules allow passes."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'check_deps.py')
REAL_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The rules of the real tree, in small.
BASE_TREE = {
    'DEPS': '-<Q\n',
    'platform/DEPS': '+platform/system\n',
    'platform/system/Files.h': '#pragma once\n',
    'platform/ui/DEPS': '+<Q\n',
    'platform/ui/Dialog.h': '#include <QWidget>\n#include "platform/system/Files.h"\n',
    'lib/DEPS': '+platform/system\n+lib/base\n+lib/graphic/interfaces\n',
    'lib/base/Text.h': '#include <string>\n#include "platform/system/Files.h"\n',
    'lib/base/Reader.cpp': '#include "Text.h"\n#include "lib/graphic/interfaces/Loader.h"\n#include "Generated.h"\n',
    'lib/base/tests/TextTest.cpp': '#include "lib/base/Text.h"\n#include "lib/base/tests/Fixture.h"\n',
    'lib/base/tests/Fixture.h': '#pragma once\n',
    'lib/graphic/interfaces/Loader.h': '#pragma once\n',
    'lib/graphic/Engine.h': '#include "lib/base/Text.h"\n',
    'lib/routing/DEPS': '-lib/graphic\n+lib/graphic/interfaces\n',
    'lib/routing/Route.h': '#include "lib/base/Text.h"\n#include "lib/graphic/interfaces/Loader.h"\n',
    'app/DEPS': '+platform\n+lib\n',
    'app/Main.cpp': '#include "platform/ui/Dialog.h"\n#include "lib/graphic/Engine.h"\n',
}

# (what is planted, the file:line the check must name, the rule it must name)
BREACHES = [
    ({'platform/system/Up.cpp': '#include "lib/base/Text.h"\n'},
     'platform/system/Up.cpp:1', 'no rule of platform/system/DEPS'),
    ({'lib/base/Draw.cpp': '// draws\n#include "lib/graphic/Engine.h"\n'},
     'lib/base/Draw.cpp:2', 'no rule of lib/base/DEPS'),
    ({'lib/routing/Cost.cpp': '#include <vector>\n#include "lib/graphic/Engine.h"\n'},
     'lib/routing/Cost.cpp:2', 'rule -lib/graphic in lib/routing/DEPS:1'),
    ({'lib/graphic/Window.cpp': '#include <QWindow>\n'},
     'lib/graphic/Window.cpp:1', 'rule -<Q in DEPS:1'),
    ({'lib/base/Uses.cpp': '#include "lib/base/tests/Fixture.h"\n'},
     'lib/base/Uses.cpp:1', 'production code never includes a test'),
    ({'lib/base/Up.cpp': '#  include "app/Main.cpp"\n'},
     'lib/base/Up.cpp:1', 'no rule of lib/base/DEPS'),
]


# Breaches of the display engine's layering, planted beside the real tree's
# DEPS files: the low image layer and the favourites never reach the widgets
# or the raster painter.
REAL_BREACHES = [
    ('ostrellib/graphic/Planted.cpp', 'ostrellib/ui/WidgetBase.h', 'rule -ostrellib/ui in ostrellib/graphic/DEPS'),
    ('ostrellib/graphic/Planted.cpp', 'ostrellib/raster/RasterPainter.h',
     'rule -ostrellib/raster in ostrellib/graphic/DEPS'),
    ('ostrellib/favorites/Planted.cpp', 'ostrellib/ui/WidgetBase.h', 'rule -ostrellib/ui in ostrellib/favorites/DEPS'),
    ('ostrellib/favorites/Planted.cpp', 'ostrellib/raster/RasterPainter.h',
     'rule -ostrellib/raster in ostrellib/favorites/DEPS'),
    ('ostrellib/favorites/tests/Planted.cpp', 'ostrellib/ui/WidgetBase.h',
     'rule -ostrellib/ui in ostrellib/favorites/DEPS'),
]


def real_deps_files():
    files = {}
    for top, dirs, names in os.walk(REAL_ROOT):
        rel = os.path.relpath(top, REAL_ROOT)
        dirs[:] = [d for d in dirs if not d.startswith('.') and not (rel == '.' and d.startswith('build'))]
        if 'DEPS' in names:
            with open(os.path.join(top, 'DEPS')) as f:
                files[os.path.normpath(os.path.join(rel, 'DEPS'))] = f.read()
    return files


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, '--root', root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckDepsTest(unittest.TestCase):
    def test_the_rules_allow_their_own_tree(self):
        code, out = run_check(BASE_TREE)
        self.assertEqual(code, 0, out)

    def test_each_planted_breach_is_named_with_file_line_and_rule(self):
        for planted, where, rule in BREACHES:
            with self.subTest(where=where):
                code, out = run_check({**BASE_TREE, **planted})
                self.assertEqual(code, 1, out)
                lines = [l for l in out.splitlines() if l.startswith(where + ':')]
                self.assertEqual(len(lines), 1, out)
                self.assertIn(rule, lines[0])

    def test_the_display_layers_refuse_widgets_and_raster_below_them(self):
        deps = real_deps_files()
        targets = {'ostrellib/ui/WidgetBase.h': '#pragma once\n', 'ostrellib/raster/RasterPainter.h': '#pragma once\n'}
        allowed = {'ostrellib/ui/Planted.cpp': '#include "ostrellib/graphic/Painter.h"\n#include "ostrellib/favorites/Favorites.h"\n',
                   'ostrellib/graphic/Painter.h': '#pragma once\n', 'ostrellib/favorites/Favorites.h': '#pragma once\n'}
        code, out = run_check({**deps, **targets, **allowed})
        self.assertEqual(code, 0, out)
        for planted, included, rule in REAL_BREACHES:
            with self.subTest(planted=planted, included=included):
                code, out = run_check({**deps, **targets, **allowed, planted: '#include "%s"\n' % included})
                self.assertEqual(code, 1, out)
                lines = [l for l in out.splitlines() if l.startswith(planted + ':1:')]
                self.assertEqual(len(lines), 1, out)
                self.assertIn(rule, lines[0])

    def test_noparent_forgets_the_rules_above(self):
        tree = {**BASE_TREE, 'lib/agent/DEPS': 'noparent\n', 'lib/agent/Main.cpp': '#include "lib/base/Text.h"\n'}
        code, out = run_check(tree)
        self.assertEqual(code, 1)
        self.assertIn('lib/agent/Main.cpp:1', out)

    def test_a_rule_that_cannot_be_read_stops_the_check(self):
        code, out = run_check({**BASE_TREE, 'lib/DEPS': 'lib/base\n'})
        self.assertNotEqual(code, 0)
        self.assertIn('lib/DEPS:1', out)


if __name__ == '__main__':
    unittest.main()
