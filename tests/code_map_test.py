#!/usr/bin/env python3
# The code map's script on small trees of its own: the opening comment of each kind of
# file, the map written and checked (a new file, a changed header, a file without a
# description, a removed file, a new folder), a map that a real merge left in conflict,
# either way, and the files listed with and without git. Run by CTest; python3
# tests/code_map_test.py runs it by hand.
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source folder the map lists
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_map  # noqa: E402

MAP_HEAD = '# Code map\n\nThe opening.\n\n'


class Tree:
    """A source folder in a temporary directory, outside any git work tree."""

    def __init__(self, files):
        self.root = tempfile.mkdtemp(prefix='code_map_test.')
        for path, text in files.items():
            self.put(path, text)

    def put(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def read(self, path):
        with open(os.path.join(self.root, path), encoding='utf-8') as f:
            return f.read()

    def run(self, *args):
        """The script's exit status and everything it printed."""
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            status = code_map.main(['code_map.py', *args, self.root])
        return status, out.getvalue()

    def remove(self):
        shutil.rmtree(self.root)


def small_tree(map_entries=''):
    return Tree({
        'CODE-MAP.md': MAP_HEAD + '## Top (`doc/`)\n' + map_entries + '\n## Core (`core/`)\n',
        'core/a.hpp': '// A owns the first thing,\n// in two lines.\n#pragma once\n',
        'core/a.cpp': '// What A does.\n//\n// Not part of the map.\nint a;\n',
        'doc/logo.png': '\x89PNG',
    })


class OpeningParagraph(unittest.TestCase):
    def test_each_comment_syntax(self):
        cases = [
            ('x.cpp', '// One\n// two.\n//\n// Later.\nint x;\n', 'One two.'),
            ('x.hpp', '#pragma once\n// Not a header.\n', None),
            ('x.mjs', '#!/usr/bin/env node\n// A script.\nimport a;\n', 'A script.'),
            ('run', '#!/bin/sh\n# Runs it,\n#   indented usage\nset -e\n', 'Runs it, indented usage'),
            ('run', '#!/bin/sh\nset -e\n', None),
            ('CMakeLists.txt', '# The build.\nproject(x)\n', 'The build.'),
            ('x.py', '# The tool.\n\n# Not this.\n', 'The tool.'),
            ('x.css', '/* The layout,\n   in two lines. */\nbody {}\n', 'The layout, in two lines.'),
            ('x.css', '/* One line. */\n', 'One line.'),
            ('x.css', '/* First.\n\n   Second. */\n', 'First.'),
            ('x.html', '<!doctype html>\n<!-- The page:\n     its parts. -->\n<html>', 'The page: its parts.'),
            ('x.6', '.\\" The manual.\n.TH X 6\n', 'The manual.'),
            ('.gitignore', '# Never committed.\n/build*/\n', 'Never committed.'),
        ]
        for name, text, want in cases:
            with self.subTest(name=name, text=text):
                syntax = code_map.comment_syntax(name, text.split('\n', 1)[0])
                self.assertIsNotNone(syntax)
                self.assertEqual(code_map.opening_paragraph(text, syntax), want)

    def test_files_that_cannot_carry_a_comment(self):
        for name, first in [('logo.png', '\x89PNG'), ('package.json', '{'),
                            ('font.pcf.gz', '\x1f'), ('LICENCE.txt', 'Copyright'),
                            ('README.md', '# Title'), ('corpus/arrows', '\x1b[A')]:
            with self.subTest(name=name):
                self.assertIsNone(code_map.comment_syntax(name, first))


class WriteAndCheck(unittest.TestCase):
    def setUp(self):
        self.tree = small_tree('- `doc/logo.png`: The logo.\n')

    def tearDown(self):
        self.tree.remove()

    def test_the_map_itself_needs_its_line(self):
        status, out = self.tree.run()
        self.assertEqual(status, 1)
        self.assertIn('CODE-MAP.md: a file of its kind carries no comment', out)

    def test_a_map_written_from_the_headers_round_trips(self):
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md') +
                      '- `CODE-MAP.md`: The map.\n')
        self.assertEqual(self.tree.run()[0], 0)
        written = self.tree.read('CODE-MAP.md')
        self.assertEqual(written, MAP_HEAD +
                         '## Top (`doc/`)\n'
                         '- `CODE-MAP.md`: The map.\n'
                         '- `doc/logo.png`: The logo.\n'
                         '\n'
                         '## Core (`core/`)\n'
                         '- `core/a.hpp`: A owns the first thing, in two lines.\n'
                         '- `core/a.cpp`: What A does.\n')
        status, out = self.tree.run('--check')
        self.assertEqual((status, out.strip()),
                         (0, 'CODE-MAP.md shows every file, each source file by its opening '
                             'comment'))
        self.assertEqual(self.tree.run()[0], 0)
        self.assertEqual(self.tree.read('CODE-MAP.md'), written)


class Stale(unittest.TestCase):
    """Each way the map goes stale: the check fails naming the file and the command,
    and writing the map mends it."""

    def setUp(self):
        self.tree = small_tree('- `CODE-MAP.md`: The map.\n- `doc/logo.png`: The logo.\n')
        self.assertEqual(self.tree.run()[0], 0)
        self.assertEqual(self.tree.run('--check')[0], 0)

    def tearDown(self):
        self.tree.remove()

    def assert_stale(self, *names):
        status, out = self.tree.run('--check')
        self.assertEqual(status, 1, out)
        for name in names:
            self.assertIn(name, out)
        self.assertIn('Run `python3 tests/code_map.py`', out)
        status, out = self.tree.run()
        self.assertEqual(status, 0, out)
        self.assertEqual(self.tree.run('--check')[0], 0)

    def test_a_changed_header(self):
        self.tree.put('core/a.cpp', '// What A does now.\nint a;\n')
        self.assert_stale('core/a.cpp: its line in CODE-MAP.md is not its opening comment')
        self.assertIn('- `core/a.cpp`: What A does now.\n', self.tree.read('CODE-MAP.md'))

    def test_a_new_file_with_a_header_needs_no_line(self):
        self.tree.put('core/b.hpp', '// B, new.\n#pragma once\n')
        self.assert_stale('core/b.hpp: no line in CODE-MAP.md')
        self.assertIn('- `core/a.cpp`: What A does.\n- `core/b.hpp`: B, new.\n',
                      self.tree.read('CODE-MAP.md'))

    def test_a_removed_file(self):
        os.remove(os.path.join(self.tree.root, 'core/a.cpp'))
        self.assert_stale('CODE-MAP.md names core/a.cpp, which is not in the tree now')
        self.assertNotIn('core/a.cpp', self.tree.read('CODE-MAP.md'))

    def test_a_line_written_by_hand_for_a_file_with_a_header(self):
        # As a branch that still wrote map lines by hand would leave it: the header wins,
        # and writing the map says what the hand-written line said.
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md').replace(
            'What A does.', 'What A does, as a map line said.'))
        status, out = self.tree.run()
        self.assertEqual(status, 0)
        self.assertIn('core/a.cpp: its line now shows its opening comment; it said: '
                      'What A does, as a map line said.', out)
        self.assertIn('- `core/a.cpp`: What A does.\n', self.tree.read('CODE-MAP.md'))

    def test_conflict_markers_without_a_merge_in_progress(self):
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md').replace(
            '- `doc/logo.png`', '<<<<<<< HEAD\n=======\n>>>>>>> other\n- `doc/logo.png`'))
        status, out = self.tree.run('--check')
        self.assertEqual(status, 1)
        self.assertIn('holds the markers of a merge conflict: run `python3 tests/code_map.py`',
                      out)
        status, out = self.tree.run()
        self.assertEqual(status, 1)
        self.assertIn('git holds no two sides of it: mend it by hand', out)

    def test_files_go_under_the_longest_folder_a_heading_names(self):
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md') +
                      '\n## Core maps (`core/maps/`)\nAn introduction, kept.\n')
        self.tree.put('core/maps/m.cpp', '// The map of maps.\n')
        self.tree.put('core/other/o.cpp', '// Another.\n')
        self.tree.put('tools/deep/t.py', '# A tool in a folder no heading names.\n')
        self.assert_stale('core/maps/m.cpp', 'core/other/o.cpp', 'tools/deep/t.py')
        self.assertTrue(self.tree.read('CODE-MAP.md').endswith(
            '## Core (`core/`)\n'
            '- `core/a.hpp`: A owns the first thing, in two lines.\n'
            '- `core/a.cpp`: What A does.\n'
            '- `core/other/o.cpp`: Another.\n'
            '\n'
            '## Core maps (`core/maps/`)\n'
            'An introduction, kept.\n'
            '\n'
            '- `core/maps/m.cpp`: The map of maps.\n'
            '\n'
            '## `tools/`\n'
            '- `tools/deep/t.py`: A tool in a folder no heading names.\n'))


@unittest.skipUnless(shutil.which('git'), 'git is not installed')
class Merge(unittest.TestCase):
    """A map that a merge left in conflict is written again from git's two sides, the
    same whichever way the merge goes."""

    BASE = MAP_HEAD + '## Top (`doc/`)\n- `CODE-MAP.md`: The map.\n- `doc/logo.png`: The logo.\n'

    def git(self, *args):
        return subprocess.run(['git', '-C', self.tree.root, '-c', 'user.name=t',
                               '-c', 'user.email=t@t', *args],
                              capture_output=True, text=True)

    def commit(self, message):
        self.git('add', '-A')
        self.assertEqual(self.git('commit', '-q', '-m', message).returncode, 0)

    def setUp(self):
        self.tree = small_tree()
        self.tree.put('CODE-MAP.md', self.BASE + '\n## Core (`core/`)\n'
                      '- `core/a.cpp`: What A did once.\n- `core/a.hpp`: A.\n')
        self.git('init', '-q', '-b', 'main')
        self.commit('base')
        # One side writes the map from the headers under a new opening, and rewords
        # the map's own line.
        self.git('checkout', '-q', '-b', 'generated')
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md')
                      .replace('The opening.', 'The new opening.')
                      .replace('The map.', 'The map, written.'))
        self.assertEqual(self.tree.run()[0], 0)
        self.commit('generated')
        # The other adds a picture, a source file with a line by hand and a folder with
        # its heading, each beside lines the first side changed.
        self.git('checkout', '-q', 'main')
        self.git('checkout', '-q', '-b', 'added')
        self.tree.put('doc/new.png', '\x89PNG')
        self.tree.put('core/b.hpp', '// B, from its header.\n')
        self.tree.put('tools/t.py', '# A tool.\n')
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md')
                      .replace('- `doc/logo.png`: The logo.\n',
                               '- `doc/logo.png`: The logo.\n- `doc/new.png`: The new one.\n')
                      .replace('- `core/a.cpp`: What A did once.\n',
                               '- `core/a.cpp`: What A did once.\n- `core/b.hpp`: B, by hand.\n')
                      + '\n## Tools (`tools/`)\n- `tools/t.py`: A tool, by hand.\n')
        self.commit('added')

    def tearDown(self):
        self.tree.remove()

    WANTED = ('# Code map\n\nThe new opening.\n\n'
              '## Top (`doc/`)\n'
              '- `CODE-MAP.md`: The map, written.\n'
              '- `doc/logo.png`: The logo.\n'
              '- `doc/new.png`: The new one.\n'
              '\n'
              '## Core (`core/`)\n'
              '- `core/a.hpp`: A owns the first thing, in two lines.\n'
              '- `core/a.cpp`: What A does.\n'
              '- `core/b.hpp`: B, from its header.\n'
              '\n'
              '## Tools (`tools/`)\n'
              '- `tools/t.py`: A tool.\n')

    def merge_and_write(self, into, other):
        self.git('checkout', '-q', into)
        self.assertNotEqual(self.git('merge', '-q', other).returncode, 0, 'no conflict')
        self.assertIn('<<<<<<<', self.tree.read('CODE-MAP.md'))
        status, out = self.tree.run('--check')
        self.assertEqual(status, 1)
        self.assertIn('holds the markers of a merge conflict', out)
        status, out = self.tree.run()
        self.assertEqual(status, 0, out)
        self.assertIn('core/b.hpp: its line now shows its opening comment; it said: '
                      'B, by hand.', out)
        self.assertEqual(self.tree.read('CODE-MAP.md'), self.WANTED)
        self.git('add', 'CODE-MAP.md')
        self.assertEqual(self.tree.run('--check')[0], 0)

    def test_the_added_branch_merged_into_the_generated_one(self):
        self.merge_and_write('generated', 'added')

    def test_the_generated_branch_merged_into_the_added_one(self):
        self.merge_and_write('added', 'generated')

    def test_a_data_line_both_sides_changed_is_left_to_a_person(self):
        self.git('checkout', '-q', 'added')
        self.tree.put('CODE-MAP.md', self.tree.read('CODE-MAP.md').replace(
            'The map.', 'The map, as the other side says.'))
        self.commit('reworded')
        self.git('merge', '-q', 'generated')
        status, out = self.tree.run()
        self.assertEqual(status, 1)
        self.assertIn('CODE-MAP.md: the two sides of the merge wrote different lines for it '
                      'in CODE-MAP.md: "The map, as the other side says." and "The map, '
                      'written."', out)
        self.assertIn('<<<<<<<', self.tree.read('CODE-MAP.md'))


class NoDescription(unittest.TestCase):
    """A file with nothing to show: both modes fail naming it, and the map is left."""

    def setUp(self):
        self.tree = small_tree('- `CODE-MAP.md`: The map.\n- `doc/logo.png`: The logo.\n')
        self.assertEqual(self.tree.run()[0], 0)
        self.before = self.tree.read('CODE-MAP.md')

    def tearDown(self):
        self.tree.remove()

    def assert_refused(self, message):
        for args in [('--check',), ()]:
            status, out = self.tree.run(*args)
            self.assertEqual(status, 1, out)
            self.assertIn(message, out)
        self.assertEqual(self.tree.read('CODE-MAP.md'), self.before)

    def test_a_source_file_without_an_opening_comment(self):
        self.tree.put('core/c.cpp', '#include "core/a.hpp"\n')
        self.assert_refused('core/c.cpp: no opening comment')

    def test_a_header_emptied_while_its_line_remains(self):
        self.tree.put('core/a.cpp', 'int a;\n')
        self.assert_refused('core/a.cpp: no opening comment; give it two to four lines on '
                            'what it owns (its line in CODE-MAP.md says: What A does.)')

    def test_a_data_file_without_a_line(self):
        self.tree.put('doc/photo.png', '\x89PNG')
        self.assert_refused('doc/photo.png: a file of its kind carries no comment, and '
                            'CODE-MAP.md has no line for it')

    def test_a_folder_line_covers_the_data_under_it(self):
        self.tree.put('CODE-MAP.md', self.before.replace(
            '## Core (`core/`)\n', '## Core (`core/`)\n- `core/seeds/`: Seed inputs.\n'))
        self.tree.put('core/seeds/one', 'ab')
        self.tree.put('core/seeds/deeper/two', '#!not a script')
        self.assertEqual(self.tree.run()[0], 0)
        self.assertEqual(self.tree.run('--check')[0], 0)
        self.assertIn('- `core/seeds/`: Seed inputs.\n', self.tree.read('CODE-MAP.md'))


class Listing(unittest.TestCase):
    FILES = {
        'CODE-MAP.md': '', '.gitignore': '# Ignored.\n/build*/\n*.swp\n/deps/cache/\n',
        'core/a.cpp': '', 'core/build_site.mjs': '', 'build-x/out.o': '', 'build': '',
        'core/a.cpp.swp': '', 'deps/cache/x': '', 'deps/kept': '',
    }
    WANTED = ['.gitignore', 'CODE-MAP.md', 'build', 'core/a.cpp', 'core/build_site.mjs',
              'deps/kept']

    def test_without_git_the_top_gitignore_holds(self):
        tree = Tree(self.FILES)
        try:
            self.assertEqual(code_map.list_files(tree.root), self.WANTED)
        finally:
            tree.remove()

    @unittest.skipUnless(shutil.which('git'), 'git is not installed: the listing above holds')
    def test_with_git_tracked_and_untracked_files_count(self):
        tree = Tree(self.FILES)
        try:
            git = ['git', '-C', tree.root]
            subprocess.run(git + ['init', '-q'], check=True)
            subprocess.run(git + ['add', '.gitignore', 'core/a.cpp'], check=True)
            subprocess.run(git + ['add', '-f', 'deps/cache/x'], check=True)  # tracked wins
            self.assertEqual(code_map.list_files(tree.root),
                             sorted(self.WANTED + ['deps/cache/x']))
            os.remove(os.path.join(tree.root, 'core/a.cpp'))  # deleted, not yet staged
            self.assertNotIn('core/a.cpp', code_map.list_files(tree.root))
        finally:
            tree.remove()


class ThisTree(unittest.TestCase):
    def test_a_copy_without_git_gives_the_same_map(self):
        """The committed map is also what the script writes from a copy of the tree
        without git, as from a release archive."""
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
        copy = tempfile.mkdtemp(prefix='code_map_tree.')
        try:
            for path in code_map.list_files(root):
                os.makedirs(os.path.dirname(os.path.join(copy, path)), exist_ok=True)
                shutil.copyfile(os.path.join(root, path), os.path.join(copy, path))
            self.assertEqual(code_map.list_files(copy), code_map.list_files(root))
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = code_map.check(copy)
            self.assertEqual(status, 0, printed.getvalue())
        finally:
            shutil.rmtree(copy)


if __name__ == '__main__':
    unittest.main()
