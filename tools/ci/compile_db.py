"""The build's compile commands (compile_commands.json) for the checks of
tools/ci: which sources are production code, the flags the build gives each
one, and what a check records with its base (the last commit whose full
run passed) so that a later run can tell which compiles a change reaches:
the toolchain's package versions, a digest of each compile's command and
of each header CMake generated."""

import hashlib
import json
import os
import re
import shlex
import shutil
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
_INCLUDE_FLAGS = ("-I", "-isystem", "-iquote", "-idirafter")

# Marks that stand for the source root and the build folder in what a base
# records, so a record holds in any clone.
ROOT_MARK = "@VQ_SOURCE_ROOT@"
BUILD_MARK = "@VQ_BUILD@"


def source_root():
    return os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def git(*args, root=None):
    return subprocess.run(["git", *args], cwd=root or source_root(), capture_output=True, text=True)


def tracked(*patterns, root=None):
    return git("ls-files", "--", *patterns, root=root).stdout.split()


def production_sources(root=None):
    return [f for f in tracked("*.cpp", root=root) if not NOT_PRODUCTION.search(f)]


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

    def include_dirs(self):
        """The folders the compile searches for headers (absolute)."""
        found = []
        for i, arg in enumerate(self.flags):
            flag = next((f for f in _INCLUDE_FLAGS if arg.startswith(f)), None)
            if flag == arg and i + 1 < len(self.flags):
                found.append(self.flags[i + 1])
            elif flag and arg != flag:
                found.append(arg[len(flag):])
        return [os.path.realpath(os.path.join(self.directory, d)) for d in found]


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


class Compile:
    """One entry of compile_commands.json: its command, the object it
    writes (as ninja names it) and the sources it reads as its own."""

    def __init__(self, entry):
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        self.command = Command(entry["directory"], arguments, entry["file"])
        self.output = self.command.output
        self.members = sources_of(entry["directory"], entry["file"])


def compiles(root, build):
    with open(os.path.join(root, build, "compile_commands.json")) as f:
        return [Compile(e) for e in json.load(f)]


def load(build, root=None):
    """Commands by source path relative to the source root. A source compiled
    in a batch gets the batch's flags, with itself as the input."""
    root = root or source_root()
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


def ninja_deps(build, root=None):
    """Each object's dependencies from ninja's records: {object: [path as
    ninja wrote it, relative to the build folder or absolute]}."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], cwd=root or source_root(), capture_output=True,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = deps.setdefault(line.split(":", 1)[0], [])
        elif current is not None and line.strip():
            current.append(line.strip())
    return deps


def included_by(build, root=None):
    """For each project header, the objects (as ninja names them, relative to
    the build folder) whose compiles read it, from ninja's dependency
    records."""
    root = root or source_root()
    header_users = {}
    for obj, paths in ninja_deps(build, root).items():
        for dep in paths:
            if dep.endswith(".h"):
                path = os.path.relpath(os.path.realpath(os.path.join(root, build, dep)), root)
                if not path.startswith(".."):
                    header_users.setdefault(path, []).append(obj)
    return header_users


def project_includes(root, path, search=()):
    """The project files a source or header includes by name, as the build
    finds them: from the source root, beside the file, or in the folders of
    the build's include paths below the root (search, relative to it: the
    build's generated headers among them)."""
    found = []
    if not os.path.isfile(os.path.join(root, path)):
        return found
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        names = [line.split('"')[1] for line in f if line.startswith('#include "')]
    for name in names:
        for candidate in (name, os.path.join(os.path.dirname(path), name), *(os.path.join(d, name) for d in search)):
            candidate = os.path.normpath(candidate)
            if os.path.isfile(os.path.join(root, candidate)):
                found.append(candidate)
                break
    return found


class ChangeReach:
    """Whether a file changed or includes, followed through its project
    includes, one that did."""

    def __init__(self, changed, root=None, search=()):
        self.root = root or source_root()
        self.changed = changed
        self.search = search
        self.touched = {}

    def __call__(self, path, seen=None):
        seen = set() if seen is None else seen
        if path not in self.touched:
            if path in seen:
                return False
            seen.add(path)
            self.touched[path] = path in self.changed or any(
                self(i, seen) for i in project_includes(self.root, path, self.search))
        return self.touched[path]


def search_folders(root, commands):
    """The include folders of the commands below the source root (not the
    root itself), relative to it."""
    folders = set()
    for c in commands:
        for d in c.include_dirs():
            rel = os.path.relpath(d, root)
            if rel != "." and not rel.startswith(".."):
                folders.add(rel)
    return sorted(folders)


# --- What a base records ---------------------------------------------------

def digest(root, build, *parts):
    """A short digest of parts with the build folder and the source root
    replaced by marks."""
    build_dir = os.path.realpath(os.path.join(root, build))
    text = "\0".join(parts).replace(build_dir, BUILD_MARK).replace(root, ROOT_MARK)
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def command_digest(root, build, command, members=()):
    """What decides a compile besides its sources' text: the folder it runs
    in, the compiler, its flags and, for a batch, its members in order."""
    return digest(root, build, command.directory, command.compiler, *command.flags, "members:", *members)


def generated_headers(root, build, commands):
    """The files the commands' include folders hold in the build folder and
    no build step writes: those CMake generates when it configures (from
    configure_file), each with a digest of its text, by path relative to the
    build folder."""
    build_dir = os.path.realpath(os.path.join(root, build))
    folders = {d for c in commands for d in c.include_dirs() if d.startswith(build_dir + os.sep)}
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "targets", "all"], capture_output=True, text=True).stdout
    outputs = {os.path.realpath(os.path.join(build_dir, line.rsplit(": ", 1)[0])) for line in out.splitlines()}
    found = {}
    for folder in sorted(folders):
        for here, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(here, name)
                if path not in outputs:
                    with open(path, "rb") as f:
                        text = f.read().decode("utf-8", "replace")
                    found[os.path.relpath(path, build_dir)] = digest(root, build, text)
    return found


class Record:
    """What a check wrote with its base commit: the toolchain's versions
    ({package or "file:path": version}), a digest of each compile the check
    makes ({object, header or source: digest}) and of each generated header
    ({path in the build folder: digest}). A record without a toolchain (an
    older one) tells nothing about it."""

    def __init__(self, commit="", toolchain=None, compiles=None, generated=None):
        self.commit = commit
        self.toolchain = toolchain or {}
        self.compiles = compiles or {}
        self.generated = generated or {}

    @staticmethod
    def read(path):
        with open(path) as f:
            lines = f.read().splitlines()
        record = Record(lines[0].strip() if lines else "")
        sections = {"toolchain": record.toolchain, "compile": record.compiles, "generated": record.generated}
        for line in lines[1:]:
            fields = line.split(" ", 2)
            if len(fields) == 3 and fields[0] in sections:
                key, value = (fields[1], fields[2]) if fields[0] == "toolchain" else (fields[2], fields[1])
                sections[fields[0]][key] = value
        return record

    def text(self, comment):
        lines = [self.commit, "# " + comment]
        lines += ["toolchain %s %s" % kv for kv in sorted(self.toolchain.items())]
        lines += ["compile %s %s" % (d, k) for k, d in sorted(self.compiles.items())]
        lines += ["generated %s %s" % (d, k) for k, d in sorted(self.generated.items())]
        return "\n".join(lines) + "\n"


def read_record(base_file, root=None):
    return Record.read(os.path.join(root or source_root(), base_file))


def changed_since(commit, root=None):
    """The tracked paths changed since commit (relative to the source root);
    None when that commit is not in this clone's history."""
    diff = git("diff", "--name-only", "--no-renames", commit, "--", root=root)
    return None if diff.returncode != 0 or not commit else set(diff.stdout.split())


def record_base(base_file, label, record, root=None):
    """Writes the head commit with record into base_file (a check's last
    clean full run) when the worktree holds it unchanged; 1 when it does
    not."""
    root = root or source_root()
    if git("status", "--porcelain", "--untracked-files=no", root=root).stdout.strip():
        print("%s: the worktree has changes: the base stays where it is" % label, file=sys.stderr)
        return 1
    record.commit = git("rev-parse", "HEAD", root=root).stdout.strip()
    with open(os.path.join(root, base_file), "w") as f:
        f.write(record.text("%s: the toolchain, the compiles and the generated headers of this commit's clean full "
                            "run" % label))
    print("%s: base recorded as %s in %s: commit it" % (label, record.commit, base_file))
    return 0


# --- The toolchain ---------------------------------------------------------

def _file_version(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()[:16]
    except OSError:
        return "missing"


def _dpkg(*args):
    try:
        return subprocess.run(["dpkg-query", *args], capture_output=True, text=True).stdout
    except OSError:
        return ""


def installed_versions(names):
    """The current version of each name: a Debian package's from dpkg, a
    file's ("file:path") from its text; "missing" for one not installed."""
    packages = [n for n in names if not n.startswith("file:")]
    found = {}
    if packages:
        for line in _dpkg("-W", "-f=${binary:Package} ${Version}\n", *packages).splitlines():
            name, _, version = line.partition(" ")
            found[name] = version
    return {n: _file_version(n[5:]) if n.startswith("file:") else found.get(n, "missing") for n in names}


def toolchain_of(paths, versions=installed_versions):
    """The toolchain behind paths (compilers and the system headers compiles
    read): the Debian packages that hold them, and each file no package
    holds by itself, with their current versions."""
    paths = sorted(set(paths))
    owners, owned = set(), set()
    for line in _dpkg("-S", *paths).splitlines():
        packages, sep, path = line.partition(": ")
        if sep and not packages.startswith("diversion by"):
            owners.update(p.strip() for p in packages.split(","))
            owned.add(path)
    names = owners | {"file:" + p for p in paths if p not in owned}
    return versions(names)


def compiler_files(compilers):
    """The files of each compiler that decide its output: the driver and,
    for GCC, the compiler proper it runs."""
    files = set()
    for compiler in set(compilers):
        driver = shutil.which(compiler)
        if not driver:
            continue
        files.add(os.path.realpath(driver))
        proper = subprocess.run([driver, "-print-prog-name=cc1plus"], capture_output=True, text=True).stdout.strip()
        if os.path.isabs(proper) and os.path.isfile(proper):
            files.add(os.path.realpath(proper))
    return files


def system_headers(root, build):
    """The files outside the source tree and the build folder that the
    build's compiles read, from ninja's dependency records."""
    build_dir = os.path.realpath(os.path.join(root, build))
    found = set()
    for paths in ninja_deps(build, root).values():
        for dep in paths:
            path = os.path.realpath(os.path.join(build_dir, dep))
            if not path.startswith(root + os.sep) and not path.startswith(build_dir + os.sep):
                found.add(path)
    return found


def toolchain_change(recorded, versions=installed_versions):
    """Why the toolchain differs from the one recorded (a text), or None."""
    if not recorded:
        return "the base records no toolchain"
    now = versions(list(recorded))
    moved = ["%s %s -> %s" % (n, v, now.get(n)) for n, v in sorted(recorded.items()) if now.get(n) != v]
    if moved:
        return "the toolchain changed since the base (%s%s)" % (", ".join(moved[:5]),
                                                               ", ..." if len(moved) > 5 else "")
    return None


def changes(label, record, root=None, versions=installed_versions):
    """The paths changed since the record's commit; None, saying why, when
    everything is to be checked: the commit is not in this clone's history
    or the toolchain is not the recorded one."""
    changed = changed_since(record.commit, root)
    if changed is None:
        print("%s: the recorded base is not in this clone's history: checking everything" % label)
        return None
    why = toolchain_change(record.toolchain, versions)
    if why:
        print("%s: %s: checking everything" % (label, why))
        return None
    return changed


def generated_changes(root, build, record, generated):
    """The generated headers (relative to the source root) whose text is not
    the one recorded."""
    return {os.path.relpath(os.path.join(root, build, path), root)
            for path, d in generated.items() if record.generated.get(path) != d}
