#!/usr/bin/env python3
"""Every tracked header compiles on its own: a translation unit that includes
only the header is compiled with the flags the build gives a source that
includes it (its own .cpp first, else one the build's dependency records
name, else a source of its folder or the nearest folder around it). A header
that leans on what its includers happened to include first fails here
instead of in the next file that includes it.

The units go through ccache when it is installed (as the build does), so an
unchanged header costs nothing the next time, in this clone or another.

--changed checks only the headers that changed since tools/ci/header-base,
or whose project includes, followed through, did (what else a header's
compile reads is the compiler's and the system's); every header when the base
is not in the history. --record-base checks every header and, when all pass
in an unchanged worktree, moves the base to the head commit.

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


def changed_headers(headers):
    """The headers whose own text or project includes changed since the base;
    all of them when the base is not in this clone's history."""
    changed = compile_db.changed_since(BASE_FILE)
    if changed is None:
        print("header check: the recorded base is not in this clone's history: checking every header")
        return headers
    reaches = compile_db.ChangeReach(changed)
    chosen = [h for h in headers if reaches(h)]
    print("header check: %d of %d headers changed since %s, or include one that did" %
          (len(chosen), len(headers), compile_db.base_of(BASE_FILE)[:12]))
    return chosen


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
    units = os.path.join(root, build, "header-check")

    def check(header):
        command = command_for(header, commands, objects, header_users)
        unit = os.path.join(units, header + ".cpp")
        os.makedirs(os.path.dirname(unit), exist_ok=True)
        text = '#include "%s"\n' % header
        if not os.path.exists(unit) or open(unit).read() != text:
            with open(unit, "w") as f:
                f.write(text)
        result = subprocess.run([*launcher, command.compiler, *command.flags, "-I" + root, "-c", unit, "-o",
                                 unit + ".o"], cwd=command.directory, env=env, capture_output=True, text=True)
        return header, result.returncode, result.stderr

    headers = args or compile_db.tracked("*.h")
    if mode == "--changed" and not args:
        headers = changed_headers(headers)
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
    return compile_db.record_base(BASE_FILE, "header check") if mode == "--record-base" and not args else 0


if __name__ == "__main__":
    sys.exit(main())
