#!/usr/bin/env python3
"""Every path the docs name exists.

Reads docs/*.md, the top README.md and every README.md below the root, and
takes as a path each link target (`[text](path)`, not a web address) and
each `code` span that reads as one: no spaces, no placeholders (<...>, *,
$, ~), a slash in it, and either a first folder the tree has or a file
suffix of the sources. A path counts when it exists from the tree's root
or from the document's own folder, when it ends a path below the document's
folder (a skin's file named by its place in the skin), or, without a
suffix, as the .h/.cpp pair it names. Prints each missing one as doc:line: path and exits 1 when
there is one.

Usage: check_doc_paths.py [ROOT]   (default: the repository)
"""

import os
import re
import sys

SKIPPED_FOLDERS = {'.git', 'node_modules'}
CODE_SPAN = re.compile(r'`([^`\n]+)`')
LINK = re.compile(r'\]\(([^)\s]+)\)')
FILE_SUFFIX = re.compile(r'\.(h|cpp|c|py|sh|md|cmake|txt|xml|json|in|dynlist|supp)$')
NOT_A_PATH = re.compile(r'[\s<>*$~{}|\\"\']|://|^/|^\.\./\.\.|^-')


def documents(root):
    found = [os.path.join('docs', f) for f in sorted(os.listdir(os.path.join(root, 'docs'))) if f.endswith('.md')]
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith('build') and
                         not d.startswith('.'))
        if 'README.md' in files:
            found.append(os.path.relpath(os.path.join(folder, 'README.md'), root))
    return found


def candidate(token, top_folders):
    token = re.sub(r':\d+(-\d+)?$', '', token.rstrip('.,;:'))
    if not token or NOT_A_PATH.search(token) or '/' not in token:
        return None
    first = token.split('/', 1)[0]
    if first in top_folders or first in ('.', '..') or FILE_SUFFIX.search(token):
        return token
    return None


def files_below(root, folder):
    found = []
    for parent, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = [d for d in dirs if not d.startswith('build') and not d.startswith('.')]
        found += [os.path.relpath(os.path.join(parent, f), root) for f in files]
    return found


def exists(root, here, path, below):
    for base in ('', here):
        full = os.path.normpath(os.path.join(root, base, path))
        if os.path.exists(full) or (not os.path.splitext(path)[1] and
                                    (os.path.exists(full + '.h') or os.path.exists(full + '.cpp'))):
            return True
    return here != '' and any(f.endswith('/' + path) for f in below)


def missing_paths(root):
    top_folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)) and not d.startswith('build')}
    missing = []
    for doc in documents(root):
        here = os.path.dirname(doc)
        below = files_below(root, here) if here and here != 'docs' else []
        with open(os.path.join(root, doc), encoding='utf-8') as f:
            lines = f.read().split('\n')
        fenced = False
        for number, line in enumerate(lines, 1):
            if line.lstrip().startswith('```'):
                fenced = not fenced
                continue
            if fenced:
                continue
            tokens = [candidate(t, top_folders) for t in CODE_SPAN.findall(line)]
            tokens += [t.split('#', 1)[0] for t in LINK.findall(line) if '://' not in t and not t.startswith('#')]
            for token in filter(None, tokens):
                path = token.rstrip('/')
                if not exists(root, here, path, below):
                    missing.append(f'{doc}:{number}: {token}')
    return missing


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
    missing = missing_paths(root)
    for line in missing:
        print(line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
