#!/usr/bin/env python3
"""clang-tidy over every production source (compile_db.NOT_PRODUCTION says
what is not), with the checks of .clang-tidy, in parallel; any finding
fails, and a source the build has no compile command for fails too.

Results are cached outside the tree (VQ_TIDY_CACHE, default
~/.cache/vaultiq/tidy), so a clean clone on the same machine reuses them.
A result is keyed by everything that decides it: the source's text after
the preprocessor (comments and macro definitions kept, for NOLINT and the
macro checks), its path and flags (the source root replaced by a mark),
the clang-tidy version with its Debian packages' versions and the
.clang-tidy files. Entries unused for 30 days are dropped.

With --changed, only what a change since the base recorded in
tools/ci/tidy-base (the last commit whose whole tree was found clean)
reaches: each production source that changed or reads, through its project
includes followed through, a changed file (every reader of a changed header,
so what the change causes in each of them shows) or a header CMake generated
whose text is not the recorded one; and each whose flags are not the ones
the base recorded (a build file changed them); and each that reads a
system header whose text is not the recorded one (each source asked with
clang++ -M, only when one changed). A change to a .clang-tidy file, a base
this clone's history lacks, or a toolchain (clang-tidy's identity and
Debian packages, the header lists of the packages whose headers the
sources read) other than the recorded one means every source. The full
run stays the tool a developer runs before moving the base; --record-base
runs it and, when it finds nothing on a worktree without changes, records
the head commit with its toolchain, the system headers the sources read
(as the cache's preprocessing found them) and flags in tools/ci/tidy-base
(commit that file).

Usage: tools/ci/tidy.py [--changed | --record-base] [build folder, default build-test] [source ...]"""

import concurrent.futures
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import compile_db

ROOT_MARK = "@VQ_SOURCE_ROOT@"
# The last commit whose every production source clang-tidy found clean.
BASE_FILE = "tools/ci/tidy-base"
KEEP_DAYS = 30
# A diagnostic's first line: "path:line:column: severity: text [check]".
DIAGNOSTIC = re.compile(r"^\S+:\d+:\d+: (error|warning):")


def cache_dir():
    default = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "vaultiq", "tidy")
    return os.environ.get("VQ_TIDY_CACHE", default)


def tidy_files():
    """clang-tidy's own files: the program and its compiler's headers (the
    resource folder beside it, found the way clang-tidy finds it)."""
    program = os.path.realpath(shutil.which("clang-tidy"))
    prefix = os.path.dirname(os.path.dirname(program))
    return {program, *glob.glob(os.path.join(prefix, "lib", "clang", "*", "include", "stddef.h"))}


def clang_arguments(command):
    """A source's compile as clang reads it: its flags, GCC's warnings clang
    does not know let through."""
    return ["clang++", *command.flags, "-Wno-unknown-warning-option", command.file]


class Tidy:
    def __init__(self, root, commands):
        self.root = root
        self.commands = commands
        self.cache = cache_dir()
        version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout
        configs = "".join(open(os.path.join(root, f)).read()
                          for f in compile_db.tracked(".clang-tidy", "*/.clang-tidy", root=root))
        # The packages' versions too: a Debian update keeps --version's text.
        packages = "".join("%s %s\n" % kv for kv in sorted(compile_db.program_versions(tidy_files()).items()))
        self.salt = "tidy-cache-1\n" + version + packages + configs
        # The files each source's preprocessing read ({path: {file}}), for the base.
        self.reads = {}
        self.scratch = tempfile.TemporaryDirectory(prefix="vq_tidy_")

    def key(self, path, command):
        """The cache key of one source; None when it cannot be preprocessed."""
        depfile = os.path.join(self.scratch.name, hashlib.sha256(path.encode()).hexdigest()[:16] + ".d")
        preprocess = [*clang_arguments(command), "-E", "-C", "-dD", "-MD", "-MF", depfile]
        result = subprocess.run(preprocess, cwd=command.directory, capture_output=True)
        if result.returncode != 0:
            return None
        with open(depfile) as f:
            self.reads[path] = compile_db.dependency_paths(f.read(), command.directory)
        os.remove(depfile)
        digest = hashlib.sha256(self.salt.encode())
        digest.update(("\n".join([path, *command.flags]) + "\n").replace(self.root, ROOT_MARK).encode())
        digest.update(result.stdout.replace(self.root.encode(), ROOT_MARK.encode()))
        return digest.hexdigest()

    def entry(self, key):
        return os.path.join(self.cache, key[:2], key)

    def run(self, path):
        """(path, status, output, cached) for one source."""
        command = self.commands[path]
        key = self.key(path, command)
        if key:
            try:
                with open(self.entry(key)) as f:
                    status, output = f.read().split("\n", 1)
                os.utime(self.entry(key))
                return path, int(status), output.replace(ROOT_MARK, self.root), True
            except (OSError, ValueError):
                pass
        # The source's one compile as compile_db gives it (a source some tests
        # compile too would otherwise be checked with their precompiled header,
        # which clang cannot read).
        result = subprocess.run(["clang-tidy", "--quiet", os.path.join(self.root, path), "--", *command.flags],
                                cwd=command.directory, capture_output=True, text=True)
        output = result.stdout + "".join(l + "\n" for l in result.stderr.splitlines()
                                         if not l.endswith("warnings generated.") and not l.startswith("Suppressed "))
        if key and result.returncode >= 0:
            os.makedirs(os.path.dirname(self.entry(key)), exist_ok=True)
            scratch = self.entry(key) + ".%d" % os.getpid()
            with open(scratch, "w") as f:
                f.write("%d\n%s" % (result.returncode, output.replace(self.root, ROOT_MARK)))
            os.replace(scratch, self.entry(key))
        return path, result.returncode, output, False

    def prune(self):
        limit = time.time() - KEEP_DAYS * 86400
        for folder, _, files in os.walk(self.cache):
            for name in files:
                entry = os.path.join(folder, name)
                try:
                    if os.path.getmtime(entry) < limit:
                        os.remove(entry)
                except OSError:
                    pass


def diagnostics(output):
    """The output's diagnostics, each with the lines that follow it."""
    blocks, current = [], None
    for line in output.splitlines():
        if DIAGNOSTIC.match(line):
            current = [line]
            blocks.append(current)
        elif current is not None:
            current.append(line)
    return ["\n".join(b) for b in blocks]


def changed_sources(root, build, everything, commands, record, changed):
    """The production sources --changed checks (see the top of this file),
    given the paths changed since the base."""
    if any(os.path.basename(f) == ".clang-tidy" for f in changed):
        print("tidy: .clang-tidy changed since the recorded base: checking every source")
        return everything
    all_commands = list(commands.values())
    generated = compile_db.generated_headers(root, build, all_commands)
    system = compile_db.system_paths(changed)
    changed = set(changed) | compile_db.generated_changes(root, build, record, generated)
    reaches = compile_db.ChangeReach(changed, root, compile_db.search_folders(root, all_commands))
    system_readers = compile_db.system_readers(
        {s: (commands[s].directory, clang_arguments(commands[s])) for s in everything if s in commands}
        if system else {}, system)
    return [s for s in everything if s not in commands or reaches(s) or s in system_readers
            or record.compiles.get(s) != compile_db.command_digest(root, build, commands[s])]


def base_record(root, build, tidy, sources):
    """What --record-base writes after a full run that found nothing: the
    toolchain, the system headers the sources' preprocessing read, and each
    source's flags."""
    system = compile_db.outside(root, build, set().union(*tidy.reads.values()))
    return compile_db.Record(
        toolchain=compile_db.toolchain_of({"clang-tidy"}, tidy_files(), system),
        compiles={s: compile_db.command_digest(root, build, tidy.commands[s]) for s in sources},
        generated=compile_db.generated_headers(root, build, list(tidy.commands.values())),
        system=compile_db.system_digests(system))


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("--changed", "--record-base") else None
    build = args.pop(0) if args else "build-test"
    root = compile_db.source_root()
    commands = compile_db.load(build)
    sources = args or compile_db.production_sources()
    record = compile_db.read_record(BASE_FILE, root)
    if mode == "--changed" and not args:
        changed = compile_db.changes("tidy", record, root)
        if changed is not None:
            count = len(sources)
            sources = changed_sources(root, build, sources, commands, record, changed)
            print("tidy: %d of %d sources read a change since %s, or their flags changed" %
                  (len(sources), count, record.commit[:12]))
    if mode == "--record-base" and args:
        print("tidy: --record-base checks every source; it takes no list", file=sys.stderr)
        return 2
    missing = [s for s in sources if s not in commands]
    if missing:
        print("no compile command in %s for:\n  %s" % (build, "\n  ".join(missing)), file=sys.stderr)
        return 1
    tidy = Tidy(root, commands)
    jobs = len(os.sched_getaffinity(0))
    seen, failed_files, cached = set(), [], 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for path, status, output, from_cache in pool.map(tidy.run, sources):
            cached += from_cache
            if status == 0:
                continue
            failed_files.append(path)
            blocks = diagnostics(output) or [output.strip() or "clang-tidy failed (status %d)" % status]
            for block in blocks:
                if block not in seen:
                    seen.add(block)
                    print(block)
                    if not block.startswith(os.path.join(root, path) + ":"):
                        print("(in the compile of %s)" % path)
    tidy.prune()
    tidy.scratch.cleanup()
    print("clang-tidy: %d sources (%d results from %s), %d with findings" %
          (len(sources), cached, tidy.cache, len(failed_files)))
    if failed_files:
        return 1
    if mode != "--record-base":
        return 0
    if len(tidy.reads) != len(sources):
        print("tidy: a source could not be preprocessed: the base stays where it is", file=sys.stderr)
        return 1
    return compile_db.record_base(BASE_FILE, "tidy", base_record(root, build, tidy, sources), root)


if __name__ == "__main__":
    sys.exit(main())
