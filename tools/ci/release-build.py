#!/usr/bin/env python3
"""The product as ./demo.sh builds it (Release, in batches, build-release)
compiles without a warning: GCC warns at -O3 of what it does not see at -O0.

--changed compiles only the product's compiles that read a change since
tools/ci/release-base (the last commit whose whole Release build passed): a
changed source, a batch with a changed member, or one whose project includes,
followed through, reach a changed file, or a source below a folder whose
CMakeLists.txt changed. Everything is built when the base is not in this
clone's history or the top CMakeLists.txt or cmake/ changed. --record-base builds everything and, when it passes on an unchanged
worktree, moves the base to the head commit. Without an option it builds
everything.

Usage: tools/ci/release-build.py [--changed|--record-base]"""

import json
import os
import re
import shlex
import subprocess
import sys

import compile_db

BASE_FILE = "tools/ci/release-base"
BUILD = "build-release"
TARGET = "vq_product"
_OUTPUT = re.compile(r"\s-o\s+(\S+)")


def configure(root):
    return subprocess.run(["cmake", "-S", ".", "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                           "-DVQ_WERROR=ON", "-DVQ_TESTS=OFF"], cwd=root).returncode


def build(root, targets):
    return subprocess.run(["cmake", "--build", BUILD, "--target", *targets], cwd=root).returncode


def changed_compiles(root):
    """The objects of the product's compiles that read a change; None when
    everything is to be built."""
    changed = compile_db.changed_since(BASE_FILE)
    if changed is None:
        print("release build: the recorded base is not in this clone's history: building everything")
        return None
    if "CMakeLists.txt" in changed or any(p.startswith("cmake/") for p in changed):
        print("release build: a build file of the whole tree changed since the base: building everything")
        return None
    # A folder's build file may change its targets' sources and flags: every
    # compile of a source below it counts as changed.
    folders = [os.path.dirname(p) + "/" for p in changed if os.path.basename(p) == "CMakeLists.txt"]
    commands = subprocess.run(["ninja", "-C", BUILD, "-t", "commands", TARGET], cwd=root, capture_output=True,
                              text=True, check=True).stdout
    product = {m.group(1) for line in commands.splitlines() if " -c " in line for m in [_OUTPUT.search(line)] if m}
    reaches = compile_db.ChangeReach(changed)
    chosen = []
    with open(os.path.join(root, BUILD, "compile_commands.json")) as f:
        entries = json.load(f)
    for e in entries:
        arguments = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        output = arguments[arguments.index("-o") + 1] if "-o" in arguments else None
        if output not in product:
            continue
        # Generated sources (in the build folder) follow no includes here.
        members = [os.path.relpath(os.path.realpath(s), root)
                   for s in compile_db.sources_of(e["directory"], e["file"])]
        members = [m for m in members if not m.startswith("..") and not m.startswith(BUILD + "/")]
        if any(reaches(m) or m.startswith(tuple(folders)) for m in members):
            chosen.append(output)
    print("release build: %d of %d compiles read a change since %s" %
          (len(chosen), len(product), compile_db.base_of(BASE_FILE)[:12]))
    return chosen


def main():
    args = sys.argv[1:]
    mode = args[0] if args else None
    if mode not in (None, "--changed", "--record-base"):
        print(__doc__, file=sys.stderr)
        return 2
    root = compile_db.source_root()
    if configure(root) != 0:
        return 1
    objects = changed_compiles(root) if mode == "--changed" else None
    if objects is None:
        if build(root, [TARGET]) != 0:
            return 1
    elif objects and build(root, objects) != 0:
        return 1
    return compile_db.record_base(BASE_FILE, "release build") if mode == "--record-base" else 0


if __name__ == "__main__":
    sys.exit(main())
