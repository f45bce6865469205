#!/usr/bin/env python3
"""The product as ./demo.sh builds it (Release, in batches, build-release)
compiles without a warning: GCC warns at -O3 of what it does not see at -O0.

--changed compiles only the product's compiles that a change since the base
in tools/ci/release-base (the last commit whose whole Release build passed)
reaches: one whose command or batch is not the one the base recorded (a
build file changed its flags or members, or it is new), and one whose own
sources changed or include, followed through, a changed file or a header
CMake generated whose text is not the recorded one. Everything is built when
the base is not in this clone's history or the toolchain (the Debian
packages of the compiler and of the headers the compiles read) is not the
recorded one. The build folder notes the toolchain its objects were compiled
with and is cleaned when it changes, since ninja does not see it.
--record-base builds everything and, when it passes on an unchanged
worktree, records the head commit with its toolchain and compiles as the
base. Without an option it builds everything.

Usage: tools/ci/release-build.py [--changed|--record-base]"""

import os
import re
import subprocess
import sys

import compile_db

BASE_FILE = "tools/ci/release-base"
BUILD = "build-release"
TARGET = "vq_product"
# The toolchain the build folder's objects were compiled with.
STAMP = "vq-toolchain"
_OUTPUT = re.compile(r"\s-o\s+(\S+)")


def configure(root):
    return subprocess.run(["cmake", "-S", ".", "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                           "-DVQ_WERROR=ON", "-DVQ_TESTS=OFF"], cwd=root).returncode


def build(root, targets):
    return subprocess.run(["cmake", "--build", BUILD, "--target", *targets], cwd=root).returncode


def product_compiles(root, build_dir=BUILD, target=TARGET):
    commands = subprocess.run(["ninja", "-C", build_dir, "-t", "commands", target], cwd=root, capture_output=True,
                              text=True, check=True).stdout
    product = {m.group(1) for line in commands.splitlines() if " -c " in line for m in [_OUTPUT.search(line)] if m}
    return [c for c in compile_db.compiles(root, build_dir) if c.output in product]


def digests(root, build_dir, product):
    return {c.output: compile_db.command_digest(root, build_dir, c.command, c.members) for c in product}


def choose(root, build_dir, product, record, changed):
    """The objects of the product's compiles that the changed paths reach
    (see the top of this file)."""
    commands = [c.command for c in product]
    generated = compile_db.generated_headers(root, build_dir, commands)
    changed = set(changed) | compile_db.generated_changes(root, build_dir, record, generated)
    reaches = compile_db.ChangeReach(changed, root, compile_db.search_folders(root, commands))
    now = digests(root, build_dir, product)
    build_path = os.path.realpath(os.path.join(root, build_dir)) + os.sep
    chosen = []
    for c in product:
        # Generated sources (in the build folder) follow no includes here.
        own = [os.path.relpath(m, root) for m in c.members if m.startswith(root + os.sep)
               and not m.startswith(build_path)]
        if record.compiles.get(c.output) != now[c.output] or any(reaches(m) for m in own):
            chosen.append(c.output)
    return chosen


def keep_toolchain(root, build_dir, names, versions=compile_db.installed_versions):
    """Cleans the build folder when the toolchain its objects were compiled
    with is not the current one, or was not noted; notes the current one
    (names and those already noted). True when it cleaned."""
    path = os.path.join(root, build_dir, STAMP)
    noted = compile_db.Record.read(path).toolchain if os.path.exists(path) else None
    built = os.path.exists(os.path.join(root, build_dir, ".ninja_log"))
    cleaned = built and (noted is None or versions(list(noted)) != noted)
    if cleaned:
        print("release build: %s was compiled with another toolchain, or none was noted: cleaning it" % build_dir)
        subprocess.run(["ninja", "-C", build_dir, "-t", "clean"], cwd=root, capture_output=True)
    note_toolchain(root, build_dir, versions(sorted(set(names) | set(noted or {}))))
    return cleaned


def note_toolchain(root, build_dir, toolchain):
    with open(os.path.join(root, build_dir, STAMP), "w") as f:
        f.write(compile_db.Record(toolchain=toolchain).text("the toolchain this folder's objects were compiled with"))


def main():
    args = sys.argv[1:]
    mode = args[0] if args else None
    if mode not in (None, "--changed", "--record-base"):
        print(__doc__, file=sys.stderr)
        return 2
    root = compile_db.source_root()
    if configure(root) != 0:
        return 1
    product = product_compiles(root)
    record = compile_db.read_record(BASE_FILE, root)
    compilers = compile_db.compiler_files(c.command.compiler for c in product)
    keep_toolchain(root, BUILD, set(record.toolchain) | set(compile_db.toolchain_of(compilers)))
    objects = None
    if mode == "--changed":
        changed = compile_db.changes("release build", record, root)
        if changed is not None:
            objects = choose(root, BUILD, product, record, changed)
            print("release build: %d of %d compiles read a change since %s" %
                  (len(objects), len(product), record.commit[:12]))
    if objects is None:
        if build(root, [TARGET]) != 0:
            return 1
    elif objects and build(root, objects) != 0:
        return 1
    if mode != "--record-base":
        return 0
    toolchain = compile_db.toolchain_of(compilers | compile_db.system_headers(root, BUILD))
    note_toolchain(root, BUILD, toolchain)
    new = compile_db.Record(toolchain=toolchain, compiles=digests(root, BUILD, product),
                            generated=compile_db.generated_headers(root, BUILD, [c.command for c in product]))
    return compile_db.record_base(BASE_FILE, "release build", new, root)


if __name__ == "__main__":
    sys.exit(main())
