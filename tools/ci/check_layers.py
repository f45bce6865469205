#!/usr/bin/env python3
"""The layer rules of the tree, read from each top-level folder's layer.txt.

A layer.txt is an allow list. It holds lines of the form (# starts a comment):

  uses PATH...          what the folder's files may include and its CMake
                        targets may link, besides its own: a folder, a part
                        of one (a subfolder) or a single header
  tests-use PATH...     more that only its tests and test support may use
  grant PATH WHAT...    more that only the files and targets under PATH (a
                        part of the folder) may use
  system yes|no         whether it may include the OS's own headers (POSIX,
                        Linux, X11, udev, blkid); without the line: no
  threads PATH...       the only files (or folders) that may start a thread
                        (std::thread, vq::platform::Thread, start_detached,
                        a TaskGroup's start, submit_to_thread_pool); without
                        the line: none
  links TARGET...       targets of another folder its CMake targets may
                        link although it uses only a header of that folder
                        (the library behind the header)
  tests-link TARGET...  the same for its tests only (a test support library)
  after TARGET...       targets of another folder its CMake targets may be
                        built after (add_dependencies) without using them:
                        a plug-in it loads, a program it starts, a skin it
                        shares
  deny PATH FOLDER...   files and targets under PATH never use FOLDER, though
                        the folder may (a part that must stay below another,
                        e.g. a core below its controls)
  tests PATH...         files that serve only the tests though their names
                        do not say so (a helper program a test starts)

An include is checked by where it leads: a path from the tree's root as it
stands, a name without a folder through the including file's own folder and
then the include folders the CMakeLists.txt files give their targets (so
"zuruva.h" is zuruva/include/zuruva.h). A header found nowhere in the tree is
a library's or a generated one and is not checked.

A link is checked by where the linked target is made: target_link_libraries
and vq_add_test's LIBS in a folder's CMakeLists.txt may name the targets of
the folder itself, of the folders and parts it uses, and those its "links"
line names (a used header allows no target of its folder by itself). Objects
of another folder's target ($<TARGET_OBJECTS:...>) count as a link of it, and
a source of another folder compiled into a target as an include of it.
add_dependencies may name what may be linked and what the "after" line
names; a test target may be built after any target (the programs it runs).
Targets of the tests (vq_add_test, inside if(VQ_TESTS), or named *test*)
follow the test rules.

Tests and test support (*_test.cpp, *_test_support.*, testing/, testdata/)
follow the "uses", "tests-use" and "grant" lines only: they may set up their
fixtures with the OS and threads of their own, and may use any part of a
folder they may use.

No two folders may use each other, directly or around a circle.

Prints every offence as path:line: text, and exits 1 when there is one.
"""

import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.in')
SKIPPED_FOLDERS = {'docs', 'cmake', '.git', '.ci'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Headers through which a file reaches the OS directly.
OS_HEADER = re.compile(
    r'^(unistd|fcntl|signal|dirent|poll|pthread|dlfcn|netdb|termios|spawn|pwd|grp|sched|semaphore|syslog|'
    r'mntent|ifaddrs|mqueue|ftw|libgen|link|execinfo|ucontext|utmp|paths|aio|malloc|cpuid|libudev|'
    r'(sys|linux|netinet|arpa|net|scsi|asm|blkid|libmount|X11|xcb)/.*)\.h$')
# A thread starts: a std::thread (not its static members), a
# vq::platform::Thread made with its work, or a detached start.
STARTS_THREAD = re.compile(r'\bstd::(j?thread|async)\b(?!::)|\bThread\s*[({]\s*[^)}\s]|\bstart_detached\s*\(|'
                           r'\bsubmit_to_thread_pool\s*\(|\bpthread_create\s*\(')
# A name a TaskGroup is kept under (a variable, a member, a function that
# returns one), whose start(...) starts a thread.
TASK_GROUP_NAME = re.compile(r'\bTaskGroup\s*[&*]?\s*(?:const\s*)?[&*]?\s*([A-Za-z_]\w*)\b(?!::)')
TARGET_OBJECTS = re.compile(r'\$<TARGET_OBJECTS:([A-Za-z0-9_.+-]+)>')
SOURCE_FROM_ROOT = re.compile(r'^\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/(.+)$')
CMAKE_COMMAND = re.compile(r'^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(', re.M)
CMAKE_VARIABLE = re.compile(r'\$\{([A-Za-z_][A-Za-z0-9_]*)\}')
MAKES_TARGET = {'add_library', 'add_executable', 'vq_add_test', 'add_custom_target'}
LINK_KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE', 'LINK_PUBLIC', 'LINK_PRIVATE', 'LINK_INTERFACE_LIBRARIES'}


class Rules:
    def __init__(self):
        self.uses = set()
        self.test_uses = set()
        self.system = False
        self.threads = []
        self.granted = []  # (path prefix, what it may use besides)
        self.denied = []  # (path prefix, folder prefix)
        self.tests = []
        self.links = set()
        self.test_links = set()
        self.after = set()


def strip(values):
    return [v.rstrip('/') for v in values]


def read_rules(path, name, errors):
    rules = Rules()
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            key, values = words[0], words[1:]
            if key == 'uses':
                rules.uses.update(strip(values))
            elif key == 'tests-use' and values:
                rules.test_uses.update(strip(values))
            elif key == 'system' and values in (['yes'], ['no']):
                rules.system = values == ['yes']
            elif key == 'threads':
                rules.threads.extend(strip(values))
            elif key == 'tests' and values:
                rules.tests.extend(strip(values))
            elif key == 'links' and values:
                rules.links.update(values)
            elif key == 'tests-link' and values:
                rules.test_links.update(values)
            elif key == 'after' and values:
                rules.after.update(values)
            elif key == 'grant' and len(values) >= 2:
                rules.granted.extend((values[0].rstrip('/'), v) for v in strip(values[1:]))
            elif key == 'deny' and len(values) >= 2:
                rules.denied.extend((values[0].rstrip('/'), v) for v in strip(values[1:]))
            else:
                errors.append(f'{name}:{number}: not a rule: {line.strip()}')
    return rules


def is_test_file(path):
    name = os.path.basename(path)
    parts = path.split('/')
    return ('_test.' in name or '_test_support.' in name or 'testing' in parts[:-1] or
            'testdata' in parts[:-1])


def under(path, prefix):
    return path == prefix or path.startswith(prefix + '/')


def top_of(path):
    return path.split('/', 1)[0]


def cmake_commands(text):
    """(line, command, arguments, inside if(VQ_TESTS)) of one CMake file."""
    text = re.sub(r'#[^\n]*', '', text)
    commands = []
    conditions = []
    position = 0
    while True:
        match = CMAKE_COMMAND.search(text, position)
        if not match:
            break
        depth, end = 1, match.end()
        while end < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[end], 0)
            end += 1
        args = text[match.end():end - 1].split()
        name = match.group(1).lower()
        line = text.count('\n', 0, match.start(1)) + 1
        if name == 'if':
            conditions.append('VQ_TESTS' in args)
        elif name == 'endif' and conditions:
            conditions.pop()
        commands.append((line, name, args, any(conditions)))
        position = end
    return commands


class Tree:
    """The folders, their rules, and what the CMakeLists.txt files say.
    changes (path: text) stand in for the files of those paths."""

    def __init__(self, root, errors, changes=None):
        self.root = root
        self.changes = changes or {}
        self.folders = sorted(
            name for name in os.listdir(root)
            if os.path.isdir(os.path.join(root, name)) and name not in SKIPPED_FOLDERS and
            not name.startswith('build'))
        self.rules = {}
        self.sources = {}
        self.cmake_files = [p for p in sorted(self.changes) if os.path.basename(p) == 'CMakeLists.txt']
        for folder in self.folders:
            sources = [p for p in sorted(self.changes) if top_of(p) == folder and p.endswith(SOURCE_SUFFIXES)]
            for parent, dirs, files in os.walk(os.path.join(root, folder)):
                dirs.sort()
                for f in sorted(files):
                    path = os.path.relpath(os.path.join(parent, f), root)
                    if path in self.changes:
                        continue
                    if f.endswith(SOURCE_SUFFIXES):
                        sources.append(path)
                    elif f == 'CMakeLists.txt':
                        self.cmake_files.append(path)
            if not sources:
                continue
            self.sources[folder] = sources
            layer = os.path.join(root, folder, 'layer.txt')
            if not os.path.isfile(layer):
                errors.append(f'{folder}/: no layer.txt says what it may include')
                continue
            self.rules[folder] = read_rules(layer, os.path.relpath(layer, root), errors)
        self.commands = {path: cmake_commands(self.read(path)) for path in self.cmake_files}
        self.include_dirs = self.find_include_dirs()
        self.target_dirs = self.find_targets()

    def read(self, path):
        if path in self.changes:
            return self.changes[path]
        with open(os.path.join(self.root, path), encoding='utf-8', errors='replace') as f:
            return f.read()

    def find_include_dirs(self):
        """Every folder of the tree a target includes from, but the root."""
        found = []
        for path, commands in sorted(self.commands.items()):
            here = os.path.dirname(path)
            variables = {'PROJECT_SOURCE_DIR': '', 'CMAKE_SOURCE_DIR': '', 'CMAKE_CURRENT_SOURCE_DIR': here,
                         'CMAKE_CURRENT_LIST_DIR': here}
            for _, name, args, _ in commands:
                if name == 'set' and len(args) >= 2:
                    variables[args[0]] = args[1]
                if name not in ('target_include_directories', 'include_directories'):
                    continue
                for arg in args:
                    resolved = self.resolve_dir(arg, here, variables)
                    if resolved and resolved not in found:
                        found.append(resolved)
        return found

    def resolve_dir(self, arg, here, variables):
        if arg in LINK_KEYWORDS or arg in ('SYSTEM', 'BEFORE', 'AFTER') or '$<' in arg:
            return None
        unknown = [v for v in CMAKE_VARIABLE.findall(arg) if v not in variables]
        if unknown:
            return None
        resolved = CMAKE_VARIABLE.sub(lambda m: variables[m.group(1)], arg)
        if not arg.startswith('${'):
            resolved = os.path.join(here, resolved)
        resolved = os.path.normpath(resolved.lstrip('/') or '.')
        if resolved == '.' or not os.path.isdir(os.path.join(self.root, resolved)):
            return None
        return resolved

    def find_targets(self):
        """Each target the tree makes, with the folder it is made in."""
        targets = {}
        for path, commands in self.commands.items():
            for _, name, args, _ in commands:
                if name in MAKES_TARGET and args and '${' not in args[0]:
                    targets[args[0]] = os.path.dirname(path)
        return targets

    def resolve(self, path, bracket, header):
        """The tree path an include leads to; None outside the tree."""
        if '/' in header and top_of(header) in self.folders:
            return header
        places = [os.path.dirname(path)] if bracket == '"' else []
        own = [d for d in self.include_dirs if top_of(d) == top_of(path)]
        places += own + [d for d in self.include_dirs if d not in own]
        for place in places:
            candidate = os.path.normpath(os.path.join(place, header))
            if candidate in self.changes or os.path.isfile(os.path.join(self.root, candidate)):
                return candidate
        return None


def allowed(rules, path, test):
    granted = {what for prefix, what in rules.granted if under(path, prefix)}
    return rules.uses | granted | (rules.test_uses if test else set())


def allowed_use(rules, folder, path, target, test):
    if top_of(target) == folder:
        return True
    return any(under(target, a) for a in allowed(rules, path, test))


def allowed_link(rules, folder, here, item, target_dir, test):
    if top_of(target_dir) == folder or item in rules.links or (test and item in rules.test_links):
        return True
    return any(under(target_dir, a) for a in allowed(rules, here, test))


def denial(rules, path, target):
    for prefix, denied in rules.denied:
        if under(path, prefix) and under(target, denied):
            return f'{prefix}/ must not use {denied}/'
    return None


def describe(rules):
    return ' '.join(sorted(rules.uses)) or 'itself'


def task_group_starts(tree, path):
    """A pattern for the start of a TaskGroup the file or its header keeps,
    or None."""
    text = tree.read(path)
    header = os.path.splitext(path)[0] + '.h'
    if header != path and (header in tree.changes or os.path.isfile(os.path.join(tree.root, header))):
        text += tree.read(header)
    names = sorted(set(TASK_GROUP_NAME.findall(text)))
    if not names:
        return None
    return re.compile(r'\b(?:' + '|'.join(names) + r')\b\s*(?:\(\s*\))?\s*(?:\.|->)\s*start\s*\(')


def check_file(tree, path, folder, rules, errors):
    test = is_test_file(path) or any(under(path, t) for t in rules.tests)
    group_start = None if test else task_group_starts(tree, path)
    for number, line in enumerate(tree.read(path).splitlines(), 1):
        if '#' not in line and 'hread' not in line and 'start' not in line and 'async' not in line:
            continue
        where = f'{path}:{number}: {line.strip()}'
        starts = STARTS_THREAD.search(line) or (group_start and group_start.search(line))
        if not test and starts and not line.lstrip().startswith('//'):
            if not any(under(path, place) for place in rules.threads):
                errors.append(f'{where}\n  threads start only in {" ".join(rules.threads) or "platform/thread"}')
        match = INCLUDE.match(line)
        if not match:
            continue
        bracket, header = match.groups()
        target = tree.resolve(path, bracket, header)
        if target is not None:
            if not allowed_use(rules, folder, path, target, test):
                errors.append(f'{where}\n  {folder}/ may include only {describe(rules)}')
            elif not test and denial(rules, path, target):
                errors.append(f'{where}\n  {denial(rules, path, target)}')
        elif bracket == '<' and not test and not rules.system and OS_HEADER.match(header):
            errors.append(f'{where}\n  {folder}/ reaches the OS only through platform/')


def linked_targets(name, args):
    """(target, linked names, objects taken) of one command; the target is
    None when the command links nothing."""
    objects = [m for a in args for m in TARGET_OBJECTS.findall(a)]
    if name == 'target_link_libraries' and args:
        return args[0], args[1:], objects
    if name == 'vq_add_test' and 'LIBS' in args:
        libs = args[args.index('LIBS') + 1:]
        ends = [i for i, a in enumerate(libs) if a.isupper() and a not in LINK_KEYWORDS]
        return args[0], libs[:ends[0]] if ends else libs, objects
    if objects and args:
        return args[0], [], objects
    return None, [], []


def foreign_sources(here, args):
    """The sources of other folders a command compiles, as tree paths."""
    found = []
    for arg in args:
        match = SOURCE_FROM_ROOT.match(arg)
        path = match.group(1) if match else (os.path.normpath(os.path.join(here, arg)) if '..' in arg else None)
        if path and path.endswith(SOURCE_SUFFIXES) and '$' not in path and top_of(path) != top_of(here):
            found.append(path)
    return found


def check_links(tree, errors, changes=None):
    test_targets = set()
    for commands in tree.commands.values():
        for _, name, args, in_tests in commands:
            if name in MAKES_TARGET and args and (in_tests or name == 'vq_add_test' or 'test' in args[0]):
                test_targets.add(args[0])
    for path, commands in sorted(tree.commands.items()):
        here = os.path.dirname(path)
        folder = top_of(here)
        rules = tree.rules.get(folder)
        if rules is None or (changes and path not in changes):
            continue
        for line, name, args, in_tests in commands:
            test = in_tests or (bool(args) and args[0] in test_targets)
            if name in ('add_library', 'add_executable', 'target_sources', 'vq_add_test') and args:
                for source in foreign_sources(here, args[1:]):
                    if not allowed_use(rules, folder, here, source, test):
                        errors.append(f'{path}:{line}: {args[0]} compiles {source}\n'
                                      f'  {folder}/ may include only {describe(rules)}')
            if name == 'add_dependencies' and args:
                if test:
                    continue
                for item in args[1:]:
                    made_in = tree.target_dirs.get(item)
                    if made_in is None or item in rules.after:
                        continue
                    where = f'{path}:{line}: {args[0]} is built after {item} ({made_in}/)'
                    if not allowed_link(rules, folder, here, item, made_in, test):
                        errors.append(f'{where}\n  {folder}/ may be built after only what it uses and its "after" line')
                continue
            target, linked, objects = linked_targets(name, args)
            if target is None:
                continue
            for item, verb in [(i, 'links') for i in linked] + [(o, 'takes the objects of') for o in objects]:
                made_in = tree.target_dirs.get(item)
                if made_in is None:
                    continue
                where = f'{path}:{line}: {target} {verb} {item} ({made_in}/)'
                if not allowed_link(rules, folder, here, item, made_in, test):
                    errors.append(f'{where}\n  {folder}/ may link only {describe(rules)}')
                elif not test and denial(rules, here, made_in):
                    errors.append(f'{where}\n  {denial(rules, here, made_in)}')


def check_circles(tree, errors):
    graph = {folder: {top_of(u) for u in rules.uses | rules.test_uses | {g for _, g in rules.granted}} - {folder}
             for folder, rules in tree.rules.items()}
    state = {}

    def visit(folder, trail):
        state[folder] = 'open'
        for used in sorted(graph.get(folder, ())):
            if state.get(used) == 'open':
                circle = trail[trail.index(used):] + [used]
                errors.append(f'{used}/layer.txt: folders use each other: {" -> ".join(circle)}')
            elif used not in state:
                visit(used, trail + [used])
        state[folder] = 'done'

    for folder in sorted(graph):
        if folder not in state:
            visit(folder, [folder])


def check_tree(root, changes=None):
    """The offences of the tree at root; given changes (path: text), the
    offences of those files only, each read as its text there."""
    errors = []
    tree = Tree(root, errors, changes)
    for folder, sources in tree.sources.items():
        rules = tree.rules.get(folder)
        if rules is None:
            continue
        for source in sources:
            if not changes or source in changes:
                check_file(tree, source, folder, rules, errors)
    check_links(tree, errors, changes)
    check_circles(tree, errors)
    return errors


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    errors = check_tree(root)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
