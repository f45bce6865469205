#!/usr/bin/env python3
"""Every reader of a shared rule runs the rule's shared case table.

A rule with a shared table (the host rule, the IPv4 rule, the URL rule) is called by
name; a production source that calls it is a reader, and some test beside
it (a *_test.cpp in the same folder) must include the table, so no program
takes a value another refuses. The tables' own tests run them; this check
only sees that none is skipped. Prints each reader without the table and
exits 1 when there is one.

Usage: check_case_tables.py [ROOT]   (default: the repository)
"""

import os
import re
import sys

# The call that makes a file a reader, and the table its tests include.
TABLES = [
    (re.compile(r'\bparse_host_port\s*\('), 'platform/net/testing/host_port_cases.h'),
    (re.compile(r'\bis_ipv4_address\s*\('), 'platform/net/testing/ipv4_cases.h'),
    (re.compile(r'\bparse_url_address\s*\('), 'platform/net/testing/url_address_cases.h'),
]
SKIPPED_FOLDERS = {'.git', 'docs', 'cmake'}
# Code that feeds a rule made-up input rather than reading a setting.
SKIPPED_PATHS = {os.path.join('tools', 'fuzz'), os.path.join('tools', 'bench')}


def is_test(name):
    return name.endswith('_test.cpp')


def readers_without_table(root):
    missing = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith('build') and
                         os.path.relpath(os.path.join(folder, d), root) not in SKIPPED_PATHS)
        tests = [f for f in files if is_test(f)]
        test_text = ''.join(open(os.path.join(folder, t), encoding='utf-8', errors='replace').read() for t in tests)
        for name in sorted(files):
            if not name.endswith('.cpp') or is_test(name) or 'testing' in folder.split(os.sep):
                continue
            text = open(os.path.join(folder, name), encoding='utf-8', errors='replace').read()
            for call, table in TABLES:
                if call.search(text) and f'#include "{table}"' not in test_text:
                    missing.append(f'{os.path.relpath(os.path.join(folder, name), root)}: no test beside it '
                                   f'runs {table}')
    return missing


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    missing = readers_without_table(os.path.abspath(root))
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
