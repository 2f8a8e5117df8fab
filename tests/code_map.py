#!/usr/bin/env python3
# Writes CODE-MAP.md from the tree: each file's line is the first paragraph of its own
# opening comment, grouped under the map's folder headings; files that cannot carry a
# comment keep the line written for them in the map. With --check it writes nothing and
# fails, naming each file and the command to run, when the map is not what it would write.
#
#   python3 tests/code_map.py [--check] [SOURCE-FOLDER]
#
# The source folder defaults to the one above this script. Everything in the map that
# is not a file's line (the title and opening, the headings and their introductions, the
# lines of files without comments) is read from the map as it stands and written back;
# a map that a merge left in conflict is read from the two sides git holds instead.
# Python 3 standard library only.
import difflib
import fnmatch
import os
import re
import subprocess
import sys

MAP = 'CODE-MAP.md'
COMMAND = 'python3 tests/code_map.py'

# The comment syntax of a file, by its name: the marker of a line comment, or a
# (start, end) pair for a block comment. A name not listed, and without a #! line, is
# a file that cannot carry a comment (images, JSON, data, the font, licences, Markdown).
LINE_SLASHES = '//'
LINE_HASH = '#'
LINE_TROFF = '.\\"'
BLOCK_C = ('/*', '*/')
BLOCK_HTML = ('<!--', '-->')
BY_SUFFIX = {
    '.c': LINE_SLASHES, '.h': LINE_SLASHES, '.cpp': LINE_SLASHES, '.hpp': LINE_SLASHES,
    '.js': LINE_SLASHES, '.mjs': LINE_SLASHES, '.cjs': LINE_SLASHES,
    '.sh': LINE_HASH, '.py': LINE_HASH, '.cmake': LINE_HASH, '.conf': LINE_HASH,
    '.yml': LINE_HASH, '.yaml': LINE_HASH, '.toml': LINE_HASH,
    '.css': BLOCK_C, '.html': BLOCK_HTML,
}
BY_NAME = {
    'CMakeLists.txt': LINE_HASH, '.gitignore': LINE_HASH, '.clang-format': LINE_HASH,
    '.clang-tidy': LINE_HASH,
}
MAN_PAGE = re.compile(r'\.[1-9]$')

ENTRY = re.compile(r'^- `([^`]+)`: ?(.*)$')
HEADING_FOLDER = re.compile(r'`([^`]*/)`')
CONFLICT = re.compile(r'^(<{7}|\|{7}|={7}|>{7})( |$)', re.M)


class MapError(Exception):
    """A problem only a person can settle: the messages name the files."""

    def __init__(self, messages):
        super().__init__('\n'.join(messages))
        self.messages = messages


def comment_syntax(path, first_line):
    """The comment syntax a file can carry, or None for a file that cannot."""
    name = os.path.basename(path)
    if name in BY_NAME:
        return BY_NAME[name]
    suffix = os.path.splitext(name)[1]
    if suffix in BY_SUFFIX:
        return BY_SUFFIX[suffix]
    if MAN_PAGE.search(name):
        return LINE_TROFF
    if first_line.startswith('#!'):
        return LINE_HASH
    return None


def opening_paragraph(text, syntax):
    """The first paragraph of the comment a file opens with, in one line, or None.

    A #! line and an HTML doctype before the comment are passed over; the paragraph
    ends at an empty comment line or at the comment's end."""
    lines = text.split('\n')
    while lines and (lines[0].startswith('#!') or lines[0].lower().startswith('<!doctype')):
        lines.pop(0)
    words = []
    if isinstance(syntax, tuple):
        start, end = syntax
        if not lines or not lines[0].startswith(start):
            return None
        lines[0] = lines[0][len(start):]
        for line in lines:
            closed = end in line
            line = line.split(end, 1)[0].strip()
            if not line:
                if words:
                    break
            else:
                words.append(line)
            if closed:
                break
    else:
        for line in lines:
            if not line.startswith(syntax):
                break
            line = line[len(syntax):].strip()
            if not line:
                break
            words.append(line)
    return ' '.join(words) if words else None


def read_ignores(root):
    """The patterns of the top .gitignore, as (pattern, anchored, folder only)."""
    try:
        with open(os.path.join(root, '.gitignore'), encoding='utf-8') as f:
            lines = f.read().split('\n')
    except OSError:
        return []
    patterns = []
    for line in lines:
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        folder = line.endswith('/')
        line = line.rstrip('/')
        anchored = '/' in line
        patterns.append((line.lstrip('/'), anchored, folder))
    return patterns


def ignored(relpath, is_folder, patterns):
    for pattern, anchored, folder_only in patterns:
        if folder_only and not is_folder:
            continue
        if anchored:
            if fnmatch.fnmatchcase(relpath, pattern):
                return True
        elif fnmatch.fnmatchcase(os.path.basename(relpath), pattern):
            return True
    return False


def list_files(root):
    """Every file of the tree that is not ignored, as paths relative to root.

    In a git work tree: the tracked files and the untracked ones git does not ignore,
    so that a new file counts before it is added. Without git: every file, less what
    the top .gitignore ignores (its plain patterns: the tree uses no others)."""
    try:
        out = subprocess.run(
            ['git', '-C', root, 'ls-files', '-z', '--cached', '--others', '--exclude-standard'],
            capture_output=True, check=True).stdout
        inside = subprocess.run(['git', '-C', root, 'rev-parse', '--show-prefix'],
                                capture_output=True, check=True).stdout.strip()
        if inside:  # root is a folder inside some other work tree: not this tree's git
            raise subprocess.CalledProcessError(1, 'git')
        names = {n.decode('utf-8', 'surrogateescape') for n in out.split(b'\0') if n}
        return sorted(n for n in names if os.path.isfile(os.path.join(root, n)))
    except (OSError, subprocess.CalledProcessError):
        pass
    patterns = read_ignores(root)
    files = []
    for folder, subfolders, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        rel = '' if rel == '.' else rel + '/'
        subfolders[:] = sorted(d for d in subfolders
                               if d != '.git' and not ignored(rel + d, True, patterns))
        files += [rel + n for n in names
                  if n != '.git' and not ignored(rel + n, False, patterns)]
    return sorted(files)


class Section:
    def __init__(self, heading, intro=None):
        self.heading = heading
        self.intro = intro or []
        self.folders = HEADING_FOLDER.findall(heading)
        self.entries = {}  # path -> description


def parse_map(text):
    """The map as it stands: its opening, its sections and every entry's text."""
    opening, sections, entries = [], [], {}
    for line in text.split('\n'):
        match = ENTRY.match(line)
        if line.startswith('## '):
            sections.append(Section(line))
        elif match:
            entries[match.group(1)] = match.group(2)
        elif sections:
            sections[-1].intro.append(line)
        else:
            opening.append(line)
    for section in sections:
        section.intro = trim_blank(section.intro)
    return trim_blank(opening), sections, entries


def git_side(root, stage):
    """The map as git holds it during a merge: stage 1 the base, 2 ours, 3 theirs."""
    try:
        return subprocess.run(['git', '-C', root, 'show', ':%d:%s' % (stage, MAP)],
                              capture_output=True, check=True).stdout.decode('utf-8')
    except (OSError, subprocess.CalledProcessError):
        return None


def pick(base, ours, theirs):
    """A three-way choice: what either side changed, or (ours, theirs) when both did."""
    if ours == theirs or theirs == base:
        return ours
    if ours == base:
        return theirs
    return (ours, theirs)


def merge_sides(root):
    """A map that a merge left in conflict, merged again from the two sides git holds:
    each part (the opening, each heading and its introduction, each line) as the side
    that changed it has it. Lines both sides changed come back as (ours, theirs)."""
    ours, theirs = git_side(root, 2), git_side(root, 3)
    if ours is None or theirs is None:
        raise MapError(['%s holds the markers of a merge conflict, and git holds no two '
                        'sides of it: mend it by hand, keeping the lines of both' % MAP])
    base = parse_map(git_side(root, 1) or '')
    sides = parse_map(ours), parse_map(theirs)
    opening = pick(base[0], sides[0][0], sides[1][0])
    if isinstance(opening, tuple):
        opening = opening[0]
    headings = [{s.heading: s for s in side[1]} for side in (base,) + sides]

    def kept(heading):  # on both sides, or added by one (not removed by the other)
        on = [heading in h for h in headings[1:]]
        return all(on) or (any(on) and heading not in headings[0])

    order = [[s.heading for s in side[1]] for side in (base,) + sides]
    first, second = (order[1], order[2]) if order[1] != order[0] else (order[2], order[1])
    merged = [h for h in first if kept(h)]
    for i, heading in enumerate(second):
        if heading not in merged and kept(heading):
            before = [h for h in second[:i] if h in merged]
            merged.insert(merged.index(before[-1]) + 1 if before else 0, heading)
    sections = []
    for heading in merged:
        intros = [h[heading].intro if heading in h else [] for h in headings]
        intro = pick(*intros)
        sections.append(Section(heading, intro[0] if isinstance(intro, tuple) else intro))
    entries = {}
    for path in set(base[2]) | set(sides[0][2]) | set(sides[1][2]):
        chosen = pick(base[2].get(path), sides[0][2].get(path), sides[1][2].get(path))
        if isinstance(chosen, tuple) and None in chosen:  # removed on one side, changed
            chosen = chosen[0] if chosen[1] is None else chosen[1]
        if chosen is not None:
            entries[path] = chosen
    return opening, sections, entries


def trim_blank(lines):
    while lines and not lines[0].strip():
        lines = lines[1:]
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    return lines


def sort_key(path):
    folder, name = path.rsplit('/', 1) if '/' in path else ('', path)
    stem, suffix = os.path.splitext(name)
    return (tuple(folder.split('/')) if folder else (), stem, suffix != '.hpp', name)


def section_for(path, sections):
    """The section whose heading names the longest folder that holds path; files of
    the top folder go to the first. A folder no heading names gets a heading of its
    own, at the end, which the map's maintainer may then reword."""
    if '/' not in path.rstrip('/'):
        return sections[0]
    best, length = None, -1
    for section in sections:
        for folder in section.folders:
            if path.startswith(folder) and len(folder) > length:
                best, length = section, len(folder)
    if best is None:
        best = Section('## `%s/`' % path.split('/', 1)[0])
        sections.append(best)
    return best


def build(root):
    """The map the tree calls for, and notes on what changed beside the headers.

    Raises MapError when a file has no description to give."""
    with open(os.path.join(root, MAP), encoding='utf-8') as f:
        current = f.read()
    notes = []
    if CONFLICT.search(current):
        opening, sections, written = merge_sides(root)
        notes.append('%s was left in conflict by a merge: written again from both sides '
                     '(git add it once it reads right)' % MAP)
    else:
        opening, sections, written = parse_map(current)
    if not sections:
        raise MapError(['%s has no "## " heading to put the files under' % MAP])
    folders_written = [p for p in written if p.endswith('/')]
    problems = []
    for path in list_files(root):
        covered = [p for p in folders_written if path.startswith(p)]
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        syntax = None if covered else comment_syntax(path, text.split('\n', 1)[0])
        if covered:
            section_for(covered[0], sections).entries[covered[0]] = written[covered[0]]
            continue
        said = written.get(path)
        said = list(said) if isinstance(said, tuple) else [said] if said else []
        if syntax is None:
            if len(said) > 1:
                problems.append(
                    '%s: the two sides of the merge wrote different lines for it in %s: '
                    '"%s" and "%s"; leave the one that is right in %s, remove the other '
                    'side\'s markers, and run again' % (path, MAP, said[0], said[1], MAP))
                continue
            if not said or not said[0].strip():
                problems.append(
                    '%s: a file of its kind carries no comment, and %s has no line for it: '
                    'add "- `%s`: what it holds." to the section of its folder in %s'
                    % (path, MAP, path, MAP))
                continue
            description = said[0]
        else:
            description = opening_paragraph(text, syntax)
            if description is None:
                problems.append(
                    '%s: no opening comment; give it two to four lines on what it owns%s'
                    % (path, ''.join(' (its line in %s says: %s)' % (MAP, s) for s in said)))
                continue
            notes += ['%s: its line now shows its opening comment; it said: %s' % (path, s)
                      for s in said if s != description]
        section_for(path, sections).entries[path] = description
    if problems:
        raise MapError(problems)
    gone = sorted(p for p in written
                  if not any(p in s.entries for s in sections))
    notes += ['%s: no such file now; its line is dropped' % p for p in gone]
    out = opening + ['']
    for section in sections:
        if not section.entries:
            notes.append('%s: no file under it now; the heading is dropped' % section.heading)
            continue
        out.append(section.heading)
        if section.intro:
            out += section.intro + ['']
        out += ['- `%s`: %s' % (p, section.entries[p])
                for p in sorted(section.entries, key=sort_key)]
        out.append('')
    return current, '\n'.join(out), notes


def check(root):
    with open(os.path.join(root, MAP), encoding='utf-8') as f:
        if CONFLICT.search(f.read()):
            print('%s holds the markers of a merge conflict: run `%s` in the source folder, '
                  'which writes it again from both sides of the merge, and git add it.'
                  % (MAP, COMMAND))
            return 1
    try:
        current, wanted, _ = build(root)
    except MapError as e:
        for message in e.messages:
            print(message)
        print('Then run `%s` in the source folder, and commit %s.' % (COMMAND, MAP))
        return 1
    if current == wanted:
        print('%s shows every file, each source file by its opening comment' % MAP)
        return 0
    _, _, now = parse_map(current)
    _, _, then = parse_map(wanted)
    for path in sorted(set(now) | set(then), key=sort_key):
        if path not in now:
            print('%s: no line in %s' % (path, MAP))
        elif path not in then:
            print('%s names %s, which is not in the tree now' % (MAP, path))
        elif now[path] != then[path]:
            print('%s: its line in %s is not its opening comment' % (path, MAP))
    print('%s is not what %s writes:' % (MAP, COMMAND))
    diff = list(difflib.unified_diff(current.split('\n'), wanted.split('\n'),
                                     'committed ' + MAP, 'written from the tree', lineterm=''))
    print('\n'.join(diff[:60] + (['...'] if len(diff) > 60 else [])))
    print('Run `%s` in the source folder (it writes the map from the files\' opening '
          'comments), and commit %s.' % (COMMAND, MAP))
    return 1


def write(root):
    try:
        current, wanted, notes = build(root)
    except MapError as e:
        for message in e.messages:
            print(message, file=sys.stderr)
        print('%s is left as it was.' % MAP, file=sys.stderr)
        return 1
    for note in notes:
        print(note, file=sys.stderr)
    if current != wanted:
        with open(os.path.join(root, MAP), 'w', encoding='utf-8') as f:
            f.write(wanted)
        print('wrote %s' % MAP)
    return 0


def main(argv):
    args = argv[1:]
    checking = '--check' in args
    args = [a for a in args if a != '--check']
    if len(args) > 1 or any(a.startswith('-') for a in args):
        print('usage: %s [--check] [SOURCE-FOLDER]' % COMMAND, file=sys.stderr)
        return 2
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    return check(root) if checking else write(root)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
