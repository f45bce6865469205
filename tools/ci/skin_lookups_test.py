#!/usr/bin/env python3
"""Checks that what window code looks up in a skin is there, in every language.

  skin_lookups_test.py --skin DIR --languages en-US,zh-CN --sources A.cpp B.cpp

For each language (a folder under DIR/resources/lang):
  - every string id the sources name (u"STRID_...") and every textid and
    tooltiptextid of the skin's layouts is a key of its gdstrings.ini;
For the skin:
  - every control the sources find by name (FindControlAs<...>(..., u"NAME"))
    is named in one of the layouts;
  - every theme the sources build from a theme list and suffixes
    (kThemes[] and kThemedControls[] entries, plus "<theme>_vscrollbar" and
    "<theme>_shadow" when the sources use them) is defined in a global.xml.

Prints each missing name and exits 1 when there is one.
"""

import argparse
import glob
import os
import re
import sys

STRING_ID = re.compile(r'u"(STRID_[A-Za-z0-9_]+)"')
LAYOUT_TEXT_ID = re.compile(r'\b(?:textid|tooltiptextid)="([^"]+)"')
FOUND_CONTROL = re.compile(r'FindControlAs<[^>]+>\(\s*\w+\s*,\s*u"([A-Za-z0-9_]+)"')
LAYOUT_NAME = re.compile(r'\bname="([^"]+)"')
THEME_LIST = re.compile(r'kThemes\[\]\s*=\s*\{([^}]*)\}')
THEMED_CONTROLS = re.compile(r'kThemedControls\[\]\s*=\s*\{(.*?)\};', re.S)
THEMED_CONTROL = re.compile(r'\{u"[A-Za-z0-9_]+",\s*u"([A-Za-z0-9_]+)"\}')
EXTRA_SUFFIX = re.compile(r'theme \+ u"_([A-Za-z0-9_]+)"')
THEME_NAME = re.compile(r'<Theme\s+name="([^"]+)"')


def read(path):
    with open(path, encoding='utf-8-sig') as f:
        return f.read()


def string_keys(ini_path):
    keys = set()
    for line in read(ini_path).splitlines():
        line = line.strip()
        if line and not line.startswith(';') and '=' in line:
            keys.add(line.split('=', 1)[0].strip())
    return keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--skin', required=True)
    parser.add_argument('--languages', required=True)
    parser.add_argument('--sources', nargs='+', required=True)
    args = parser.parse_args()

    sources = {path: read(path) for path in args.sources}
    themes_root = os.path.join(args.skin, 'resources', 'themes')
    layouts = [read(p) for p in glob.glob(os.path.join(themes_root, '**', '*.xml'), recursive=True)]
    globals_xml = [read(p) for p in glob.glob(os.path.join(themes_root, '**', 'global.xml'), recursive=True)]

    wanted_ids = set()
    for text in sources.values():
        wanted_ids.update(STRING_ID.findall(text))
    for text in layouts:
        wanted_ids.update(LAYOUT_TEXT_ID.findall(text))
    missing = []
    for language in args.languages.split(','):
        ini = os.path.join(args.skin, 'resources', 'lang', language, 'gdstrings.ini')
        if not os.path.isfile(ini):
            missing.append(f'{language}: no {ini}')
            continue
        keys = string_keys(ini)
        missing += [f'{language}: string {i}' for i in sorted(wanted_ids - keys)]

    named = set()
    for text in layouts:
        named.update(LAYOUT_NAME.findall(text))
    for path, text in sources.items():
        missing += [f'{path}: control {c}' for c in sorted(set(FOUND_CONTROL.findall(text)) - named)]

    defined = set()
    for text in globals_xml:
        defined.update(THEME_NAME.findall(text))
    for path, text in sources.items():
        listed = THEME_LIST.search(text)
        if not listed:
            continue
        themes = re.findall(r'u"([A-Za-z0-9_]+)"', listed.group(1))
        controls = THEMED_CONTROLS.search(text)
        suffixes = set(THEMED_CONTROL.findall(controls.group(1))) if controls else set()
        suffixes |= set(EXTRA_SUFFIX.findall(text))
        for theme in themes:
            missing += [f'{path}: theme {theme}_{s}' for s in sorted(suffixes) if f'{theme}_{s}' not in defined]

    for line in missing:
        print(line)
    if not missing:
        print('every looked-up name is in the skin')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
