#!/usr/bin/env python3
"""The layer rules of the tree, read from each top-level folder's layer.txt.

A layer.txt holds lines of the form (# starts a comment):

  uses FOLDER...        project folders whose headers the folder may include,
                        besides its own
  system yes|no         whether it may include the OS's own headers (POSIX,
                        Linux, X11, udev, blkid); without the line: no
  threads PATH...       the only places whose files may start a std::thread;
                        without the line: none
  deny PATH FOLDER...   files under PATH never include headers under FOLDER
                        (a rule inside the folder, e.g. a core below its
                        controls, or a part that must build without windows)
  tests PATH...         files that serve only the tests though their names
                        do not say so (a helper program a test starts)

Tests and test support (*_test.cpp, *_test_support.*, testing/, testdata/)
follow the "uses" lines only: they may set up their fixtures with the OS and
threads of their own, and may use any part of a folder they may include.

Prints every offending line as path:line: text, and exits 1 when there is one.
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
STARTS_THREAD = re.compile(r'\bstd::thread\b(?!::)')


class Rules:
    def __init__(self):
        self.uses = set()
        self.system = False
        self.threads = []
        self.denied = []  # (path prefix, folder prefix)
        self.tests = []


def read_rules(path, name, errors):
    rules = Rules()
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            key, values = words[0], words[1:]
            if key == 'uses':
                rules.uses.update(v.rstrip('/') for v in values)
            elif key == 'system' and values in (['yes'], ['no']):
                rules.system = values == ['yes']
            elif key == 'threads':
                rules.threads.extend(v.rstrip('/') for v in values)
            elif key == 'tests' and values:
                rules.tests.extend(v.rstrip('/') for v in values)
            elif key == 'deny' and len(values) >= 2:
                rules.denied.extend((values[0].rstrip('/'), v.rstrip('/')) for v in values[1:])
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


def check_file(root, path, folder, rules, project_folders, errors):
    test = is_test_file(path) or any(under(path, t) for t in rules.tests)
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            where = f'{path}:{number}: {line.strip()}'
            if not test and STARTS_THREAD.search(line) and not line.lstrip().startswith('//'):
                if not any(under(path, allowed) for allowed in rules.threads):
                    errors.append(f'{where}\n  threads start only in {" ".join(rules.threads) or "platform/thread"}')
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, header = match.groups()
            top = header.split('/', 1)[0]
            if '/' in header and top in project_folders:
                if top != folder and top not in rules.uses:
                    errors.append(f'{where}\n  {folder}/ may include only {" ".join(sorted(rules.uses)) or "itself"}')
                elif not test:
                    for prefix, denied in rules.denied:
                        if under(path, prefix) and under(header, denied):
                            errors.append(f'{where}\n  {prefix}/ must not include {denied}/')
            elif bracket == '<' and not test and not rules.system and OS_HEADER.match(header):
                errors.append(f'{where}\n  {folder}/ reaches the OS only through platform/')


def check_tree(root):
    errors = []
    project_folders = sorted(
        name for name in os.listdir(root)
        if os.path.isdir(os.path.join(root, name)) and name not in SKIPPED_FOLDERS and not name.startswith('build'))
    for folder in project_folders:
        sources = []
        for parent, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            sources.extend(os.path.join(parent, f) for f in sorted(files) if f.endswith(SOURCE_SUFFIXES))
        if not sources:
            continue
        layer = os.path.join(root, folder, 'layer.txt')
        if not os.path.isfile(layer):
            errors.append(f'{folder}/: no layer.txt says what it may include')
            continue
        rules = read_rules(layer, os.path.relpath(layer, root), errors)
        for source in sources:
            check_file(root, os.path.relpath(source, root), folder, rules, project_folders, errors)
    return errors


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    errors = check_tree(root)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
