"""The build's compile commands (compile_commands.json) for the checks of
tools/ci: which sources are production code, and the flags the build gives
each one."""

import json
import os
import re
import shlex
import subprocess
import sys

# Sources that are not production code: tests and their support, the fuzz
# targets (test harnesses built only in the fuzz tree), the benchmarks
# (harnesses over the test support) and test data.
NOT_PRODUCTION = re.compile(r"(_test\.cpp|_test_support\.cpp)$|(^|/)(testing|testdata)/|^tools/(fuzz|bench)/")

# Arguments of a compile command that name its input, output or dependency
# file, each with the value that follows it; and those that stand alone.
_DROPPED_WITH_VALUE = {"-o", "-c", "-MT", "-MF", "-MQ"}
_DROPPED = {"-MD", "-MMD"}


def source_root():
    return os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def tracked(*patterns):
    return subprocess.run(["git", "ls-files", "--", *patterns], cwd=source_root(), capture_output=True, text=True,
                          check=True).stdout.split()


def production_sources():
    return [f for f in tracked("*.cpp") if not NOT_PRODUCTION.search(f)]


def _without_precompiled_header(args):
    """The flags without the tests' precompiled header: it only brings in
    headers, clang cannot read gcc's form of it, and a header checked on
    its own must not lean on what it brings."""
    kept, i = [], 0
    while i < len(args):
        if args[i] == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        if args[i] != "-Winvalid-pch":
            kept.append(args[i])
        i += 1
    return kept


class Command:
    """One source's compile: the folder it runs in, the compiler and its
    flags without input and outputs, and the object it writes."""

    def __init__(self, directory, arguments, file):
        self.directory = directory
        self.file = file
        self.output = None
        args, skip = [], None
        for arg in arguments:
            if skip:
                if skip == "-o":
                    self.output = arg
                skip = None
            elif arg in _DROPPED_WITH_VALUE:
                skip = arg
            elif arg not in _DROPPED and arg != file:
                args.append(arg)
        args = _without_precompiled_header(args)
        self.compiler = args[0]
        self.flags = args[1:]


# A line of a batch the build compiles as one unit (CMake's unity sources).
_BATCH_MEMBER = re.compile(r'^#include "(/[^"]+)"$', re.MULTILINE)


def sources_of(directory, file):
    """The sources a compile reads as its own: the file itself, or each
    member of a batch."""
    path = os.path.realpath(os.path.join(directory, file))
    if os.path.basename(os.path.dirname(path)) != "Unity":
        return [path]
    with open(path) as f:
        return _BATCH_MEMBER.findall(f.read())


def load(build):
    """Commands by source path relative to the source root. A source compiled
    in a batch gets the batch's flags, with itself as the input."""
    root = source_root()
    with open(os.path.join(root, build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = {}
    for e in entries:
        arguments = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        for source in sources_of(e["directory"], e["file"]):
            path = os.path.relpath(os.path.realpath(source), root)
            if not path.startswith(".."):
                batch = [source if arg == e["file"] else arg for arg in arguments]
                commands.setdefault(path, Command(e["directory"], batch, source))
    return commands


def included_by(build):
    """For each project header, the objects (as ninja names them, relative to
    the build folder) whose compiles read it, from ninja's dependency
    records."""
    root = source_root()
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], cwd=root, capture_output=True, text=True).stdout
    header_users = {}
    current = None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
        elif current and line.strip().endswith(".h"):
            path = os.path.relpath(os.path.realpath(os.path.join(root, build, line.strip())), root)
            if not path.startswith(".."):
                header_users.setdefault(path, []).append(current)
    return header_users


def project_includes(root, path):
    """The project files a source or header includes by name, as the build
    finds them: from the source root, beside the file, or in zuruva/include."""
    found = []
    if not os.path.isfile(os.path.join(root, path)):
        return found
    for line in open(os.path.join(root, path), encoding="utf-8", errors="replace"):
        if not line.startswith('#include "'):
            continue
        name = line.split('"')[1]
        for candidate in (name, os.path.join(os.path.dirname(path), name), os.path.join("zuruva/include", name)):
            candidate = os.path.normpath(candidate)
            if os.path.isfile(os.path.join(root, candidate)):
                found.append(candidate)
                break
    return found


def base_of(base_file):
    return open(os.path.join(source_root(), base_file)).read().strip()


def changed_since(base_file):
    """The tracked paths changed since the commit base_file records (relative
    to the source root); None when that commit is not in this clone's
    history."""
    diff = git("diff", "--name-only", "--no-renames", base_of(base_file), "--")
    return None if diff.returncode != 0 else set(diff.stdout.split())


class ChangeReach:
    """Whether a file changed or includes, followed through its project
    includes, one that did."""

    def __init__(self, changed):
        self.root = source_root()
        self.changed = changed
        self.touched = {}

    def __call__(self, path, seen=None):
        seen = set() if seen is None else seen
        if path not in self.touched:
            if path in seen:
                return False
            seen.add(path)
            self.touched[path] = path in self.changed or any(
                self(i, seen) for i in project_includes(self.root, path))
        return self.touched[path]


def git(*args):
    return subprocess.run(["git", *args], cwd=source_root(), capture_output=True, text=True)


def record_base(base_file, label):
    """Writes the head commit into base_file (a check's last clean full run)
    when the worktree holds it unchanged; 1 when it does not."""
    if git("status", "--porcelain", "--untracked-files=no").stdout.strip():
        print("%s: the worktree has changes: the base stays where it is" % label, file=sys.stderr)
        return 1
    head = git("rev-parse", "HEAD").stdout.strip()
    with open(os.path.join(source_root(), base_file), "w") as f:
        f.write(head + "\n")
    print("%s: base recorded as %s in %s: commit it" % (label, head, base_file))
    return 0
