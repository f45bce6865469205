#!/usr/bin/env python3
"""Every tracked header compiles on its own: a translation unit that includes
only the header is compiled with the flags the build gives a source that
includes it (its own .cpp first, else one the build's dependency records
name, else a source of its folder or the nearest folder around it). A header
that leans on what its includers happened to include first fails here
instead of in the next file that includes it.

The units go through ccache when it is installed (as the build does), so an
unchanged header costs nothing the next time, in this clone or another.

--changed checks only the headers a change since the base in
tools/ci/header-base (the last commit where every header passed) reaches:
those that changed or whose project includes, followed through, did (a
header CMake generates among them, when its text is not the recorded one),
those whose unit's flags are not the ones the base recorded (a build file
changed them), and those whose unit reads a system header whose text is not
the recorded one (each unit asked with -M, only when one changed). Every
header is checked when the base is not in the history or the toolchain (the
compiler's identity and packages, the header lists of the packages whose
headers the units read) is not the recorded one. --record-base checks every
header and, when all pass in an unchanged worktree, records the head commit
with its toolchain, the system headers the units read (from their
dependency files) and flags as the base.

Usage: tools/ci/check-headers.py [--changed|--record-base] [build folder, default build-test] [header ...]
Needs a built build folder. Without headers, checks every tracked one.
Prints each header that fails with the compiler's first lines; fails when
there is one."""

import concurrent.futures
import os
import shutil
import subprocess
import sys

import compile_db

BASE_FILE = "tools/ci/header-base"


def read_text(path):
    with open(path) as f:
        return f.read()


def unit_compile(root, build, header, command):
    """The compile of a header's unit, written if it is not there yet:
    (folder, arguments without output, the unit last)."""
    unit = os.path.join(root, build, "header-check", header + ".cpp")
    os.makedirs(os.path.dirname(unit), exist_ok=True)
    text = '#include "%s"\n' % header
    if not os.path.exists(unit) or read_text(unit) != text:
        with open(unit, "w") as f:
            f.write(text)
    return command.directory, [command.compiler, *command.flags, "-I" + root, unit]


def compile_unit(root, build, header, command, launcher=(), env=None):
    """Compiles a header's unit: (status, the compiler's errors). Its
    dependency file says which system headers it read, for the base."""
    directory, arguments = unit_compile(root, build, header, command)
    unit = arguments[-1]
    result = subprocess.run([*launcher, *arguments, "-c", "-o", unit + ".o", "-MD", "-MF", unit + ".d"],
                            cwd=directory, env=env, capture_output=True, text=True)
    return result.returncode, result.stderr


def unit_reads(root, build, header, command):
    """The system headers a header's unit read when it was last compiled,
    from its dependency file."""
    directory, arguments = unit_compile(root, build, header, command)
    return compile_db.outside(root, build, compile_db.dependency_paths(read_text(arguments[-1] + ".d"), directory))


def base_record(root, build, headers, unit_command, commands):
    """What --record-base writes once every header's unit compiled: the
    toolchain and the system headers the units read, and each unit's
    command."""
    system = set().union(*(unit_reads(root, build, h, unit_command(h)) for h in headers))
    programs = {unit_command(h).compiler for h in headers}
    return compile_db.Record(
        toolchain=compile_db.toolchain_of(programs, compile_db.compiler_files(programs), system),
        compiles={h: compile_db.command_digest(root, build, unit_command(h)) for h in headers},
        generated=compile_db.generated_headers(root, build, commands),
        system=compile_db.system_digests(system))


def changed_headers(root, build, headers, unit_command, commands, record, changed):
    """The headers the changed paths reach (see the top of this file);
    unit_command(header) is the command its unit is compiled with."""
    generated = compile_db.generated_headers(root, build, commands)
    system = compile_db.system_paths(changed)
    changed = set(changed) | compile_db.generated_changes(root, build, record, generated)
    reaches = compile_db.ChangeReach(changed, root, compile_db.search_folders(root, commands))
    system_readers = compile_db.system_readers(
        {h: unit_compile(root, build, h, unit_command(h)) for h in headers} if system else {}, system)
    return [h for h in headers if reaches(h) or h in system_readers
            or record.compiles.get(h) != compile_db.command_digest(root, build, unit_command(h))]


def command_for(header, commands, objects, header_users):
    stem = os.path.splitext(header)[0]
    if stem + ".cpp" in commands:
        return commands[stem + ".cpp"]
    for obj in header_users.get(header, []):
        if obj in objects:
            return objects[obj]
    folder = os.path.dirname(header)
    while True:
        near = [c for path, c in commands.items() if path.startswith(folder + "/" if folder else "")]
        if near:
            return near[0]
        folder = os.path.dirname(folder)


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("--changed", "--record-base") else None
    build = args.pop(0) if args else "build-test"
    root = compile_db.source_root()
    commands = compile_db.load(build)
    # The object each command writes, as ninja names it (relative to the build folder).
    objects = {}
    for c in commands.values():
        objects.setdefault(c.output, c)
    header_users = compile_db.included_by(build)
    launcher = [shutil.which("ccache")] if shutil.which("ccache") else []
    env = dict(os.environ, CCACHE_BASEDIR=root, CCACHE_NOHASHDIR="1")

    def unit_command(header):
        return command_for(header, commands, objects, header_users)

    def check(header):
        return (header, *compile_unit(root, build, header, unit_command(header), launcher, env))

    headers = args or compile_db.tracked("*.h")
    record = compile_db.read_record(BASE_FILE, root)
    if mode == "--changed" and not args:
        changed = compile_db.changes("header check", record, root)
        if changed is not None:
            count = len(headers)
            headers = changed_headers(root, build, headers, unit_command, list(commands.values()), record, changed)
            print("header check: %d of %d headers read a change since %s, or their flags changed" %
                  (len(headers), count, record.commit[:12]))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        for header, status, errors in pool.map(check, headers):
            if status != 0:
                failed += 1
                print("%s does not compile on its own:" % header)
                print("\n".join(errors.splitlines()[:12]))
    print("headers compiled on their own: %d, failing: %d" % (len(headers), failed))
    if failed:
        return 1
    if mode != "--record-base" or args:
        return 0
    new = base_record(root, build, headers, unit_command, list(commands.values()))
    return compile_db.record_base(BASE_FILE, "header check", new, root)


if __name__ == "__main__":
    sys.exit(main())
