#!/usr/bin/env python3
"""The product as ./demo.sh builds it (Release, in batches, build-release)
compiles without a warning: GCC warns at -O3 of what it does not see at -O0.

--changed compiles only the product's compiles that a change since the base
in tools/ci/release-base (the last commit whose whole Release build passed)
reaches: one whose command or batch is not the one the base recorded (a
build file changed its flags or members, or it is new), one whose own
sources changed or include, followed through, a changed file or a header
CMake generated whose text is not the recorded one, and one that reads a
system header whose text is not the recorded one (each compile asked with
-M, only when one changed). Everything is built when the base is not in
this clone's history or the toolchain (the compiler's identity and
packages, the header lists of the packages whose headers the compiles read)
is not the recorded one. The build folder notes the toolchain its objects
were compiled with and the system headers they read, and is cleaned when
either changes, since ninja sees neither (a package's headers keep the
package's times). --record-base builds everything and, when it passes on
an unchanged worktree, records the head commit with its toolchain, system
headers and compiles as the base. Without an option it builds everything.

Usage: tools/ci/release-build.py [--changed|--record-base] [build folder, default build-release]"""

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


def configure(root, build_dir):
    return subprocess.run(["cmake", "-S", ".", "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                           "-DVQ_WERROR=ON", "-DVQ_TESTS=OFF"], cwd=root).returncode


def build(root, build_dir, targets):
    return subprocess.run(["cmake", "--build", build_dir, "--target", *targets], cwd=root).returncode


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
    # The folder's dependency records may be older than its sources, or
    # missing: each compile is asked.
    system_readers = compile_db.system_readers(
        {c.output: (c.command.directory, [c.command.compiler, *c.command.flags, c.command.file]) for c in product},
        compile_db.system_paths(changed))
    build_path = os.path.realpath(os.path.join(root, build_dir)) + os.sep
    chosen = []
    for c in product:
        # Generated sources (in the build folder) follow no includes here.
        own = [os.path.relpath(m, root) for m in c.members if m.startswith(root + os.sep)
               and not m.startswith(build_path)]
        if record.compiles.get(c.output) != now[c.output] or c.output in system_readers or any(reaches(m) for m in own):
            chosen.append(c.output)
    return chosen


def base_record(root, build_dir, product):
    """What --record-base writes after a full build: the toolchain and the
    system headers the build's objects read, and the product's compiles."""
    system = compile_db.system_headers(root, build_dir)
    programs = {c.command.compiler for c in product}
    return compile_db.Record(toolchain=compile_db.toolchain_of(programs, compile_db.compiler_files(programs), system),
                             compiles=digests(root, build_dir, product),
                             generated=compile_db.generated_headers(root, build_dir, [c.command for c in product]),
                             system=compile_db.system_digests(system))


def keep_toolchain(root, build_dir, names, versions=compile_db.installed_versions):
    """Cleans the build folder when the toolchain its objects were compiled
    with is not the current one, when a system header they read is not the
    one noted (or was not noted), or when nothing was noted; notes the
    current toolchain (names and those already noted). True when it
    cleaned."""
    path = os.path.join(root, build_dir, STAMP)
    noted = compile_db.Record.read(path) if os.path.exists(path) else None
    built = os.path.exists(os.path.join(root, build_dir, ".ninja_log"))
    cleaned = built and (noted is None or versions(list(noted.toolchain)) != noted.toolchain or any(
        noted.system.get(h) != compile_db.file_digest(h) for h in compile_db.system_headers(root, build_dir)))
    if cleaned:
        print("release build: %s was compiled with another toolchain or other system headers, or none was noted: "
              "cleaning it" % build_dir)
        subprocess.run(["ninja", "-C", build_dir, "-t", "clean"], cwd=root, capture_output=True)
    toolchain = versions(sorted(set(names) | set(noted.toolchain if noted else {})))
    note_toolchain(root, build_dir, toolchain, {} if cleaned or noted is None else noted.system)
    return cleaned


def note_toolchain(root, build_dir, toolchain, system):
    with open(os.path.join(root, build_dir, STAMP), "w") as f:
        f.write(compile_db.Record(toolchain=toolchain, system=system).text(
            "the toolchain this folder's objects were compiled with and the system headers they read"))


def note_reads(root, build_dir):
    """Notes the system headers the folder's objects read after a build: the
    new ones were read as they are now."""
    noted = compile_db.Record.read(os.path.join(root, build_dir, STAMP))
    note_toolchain(root, build_dir, noted.toolchain,
                   compile_db.system_digests(compile_db.system_headers(root, build_dir)))


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("--changed", "--record-base") else None
    build_dir = args.pop(0) if args else BUILD
    if args or build_dir.startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    root = compile_db.source_root()
    if configure(root, build_dir) != 0:
        return 1
    product = product_compiles(root, build_dir)
    record = compile_db.read_record(BASE_FILE, root)
    programs = {c.command.compiler for c in product}
    keep_toolchain(root, build_dir,
                   set(record.toolchain) | set(compile_db.toolchain_of(programs, compile_db.compiler_files(programs))))
    objects = None
    if mode == "--changed":
        changed = compile_db.changes("release build", record, root)
        if changed is not None:
            objects = choose(root, build_dir, product, record, changed)
            print("release build: %d of %d compiles read a change since %s" %
                  (len(objects), len(product), record.commit[:12]))
    status = 0
    if objects is None or objects:
        status = build(root, build_dir, [TARGET] if objects is None else objects)
    note_reads(root, build_dir)
    if status != 0:
        return 1
    if mode != "--record-base":
        return 0
    return compile_db.record_base(BASE_FILE, "release build", base_record(root, build_dir, product), root)


if __name__ == "__main__":
    sys.exit(main())
