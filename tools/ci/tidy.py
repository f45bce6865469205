#!/usr/bin/env python3
"""clang-tidy over every production source (compile_db.NOT_PRODUCTION says
what is not), with the checks of .clang-tidy, in parallel; any finding
fails, and a source the build has no compile command for fails too.

Results are cached outside the tree (VQ_TIDY_CACHE, default
~/.cache/vaultiq/tidy), so a clean clone on the same machine reuses them.
A result is keyed by everything that decides it: the source's text after
the preprocessor (comments and macro definitions kept, for NOLINT and the
macro checks), its path and flags (the source root replaced by a mark),
the clang-tidy version and the .clang-tidy files. Entries unused for 30
days are dropped.

With --changed, only what changed since the commit recorded in
tools/ci/tidy-base (the last one whose whole tree was found clean): each
changed production source, and for each changed project header one
production source that reads it (the header's own source when it has one),
so the header's own findings show. A change to a .clang-tidy file, or a
base this clone's history lacks, means every source. The full run stays the
tool a developer runs before moving the base; --record-base runs it and, when
it finds nothing on a worktree without changes, writes the head commit into
tools/ci/tidy-base (commit that file).

Usage: tools/ci/tidy.py [--changed | --record-base] [build folder, default build-test] [source ...]"""

import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys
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


class Tidy:
    def __init__(self, root, commands):
        self.root = root
        self.commands = commands
        self.cache = cache_dir()
        version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout
        configs = "".join(open(os.path.join(root, f)).read() for f in compile_db.tracked(".clang-tidy", "*/.clang-tidy"))
        self.salt = "tidy-cache-1\n" + version + configs

    def key(self, path, command):
        """The cache key of one source; None when it cannot be preprocessed."""
        preprocess = ["clang++", *command.flags, "-Wno-unknown-warning-option", "-E", "-C", "-dD", command.file]
        result = subprocess.run(preprocess, cwd=command.directory, capture_output=True)
        if result.returncode != 0:
            return None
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


def changed_sources(build, everything):
    """The production sources --changed checks: those changed since the
    recorded base and one reader of each changed header; every source when
    the checks' configuration changed or the base is not in the history."""
    base = compile_db.base_of(BASE_FILE)
    changed = compile_db.changed_since(BASE_FILE)
    if changed is None:
        print("tidy: the recorded base %s is not in this clone's history: checking every source" % base)
        return everything
    if any(os.path.basename(f) == ".clang-tidy" for f in changed):
        print("tidy: .clang-tidy changed since the recorded base: checking every source")
        return everything
    production = set(everything)
    chosen = changed & production
    headers = sorted(f for f in changed if f.endswith(".h"))
    if headers:
        commands = compile_db.load(build)
        # A batch's object stands for all its sources: those that name the
        # header themselves are its readers, else any of them.
        sources_of = {}
        for path, c in commands.items():
            if path in production:
                sources_of.setdefault(c.output, []).append(path)
        readers = compile_db.included_by(build)
        root = compile_db.source_root()
        for header in headers:
            own = os.path.splitext(header)[0] + ".cpp"
            users = sorted(p for o in readers.get(header, []) for p in sources_of.get(o, []))
            naming = [p for p in users if '"%s"' % header in open(os.path.join(root, p)).read()]
            users = naming or users
            if chosen.intersection(users):
                continue
            if own in production:
                chosen.add(own)
            elif users:
                chosen.add(users[0])
    print("tidy: %d of %d sources changed since %s, or read a changed header" % (len(chosen), len(everything),
                                                                                  base[:12]))
    return [f for f in everything if f in chosen]


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("--changed", "--record-base") else None
    build = args.pop(0) if args else "build-test"
    root = compile_db.source_root()
    commands = compile_db.load(build)
    sources = args or compile_db.production_sources()
    if mode == "--changed" and not args:
        sources = changed_sources(build, sources)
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
    print("clang-tidy: %d sources (%d results from %s), %d with findings" %
          (len(sources), cached, tidy.cache, len(failed_files)))
    if failed_files:
        return 1
    return compile_db.record_base(BASE_FILE, "tidy") if mode == "--record-base" else 0


if __name__ == "__main__":
    sys.exit(main())
