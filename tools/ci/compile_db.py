"""The build's compile commands (compile_commands.json) for the checks of
tools/ci: which sources are production code, the flags the build gives each
one, and what a check records with its base (the last commit whose full
run passed) so that a later run can tell which compiles a change reaches:
the toolchain (the compiler's identity and packages), the system headers
the compiles read by their text, a digest of each compile's command and of
each header CMake generated."""

import concurrent.futures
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
    """What a check wrote with its base commit: the toolchain ({name: value},
    see toolchain_of), the system headers its compiles read ({path: digest
    of the file}), a digest of each compile the check makes ({object,
    header or source: digest}) and of each generated header ({path in the
    build folder: digest}). A record without a toolchain (an older one)
    tells nothing about it."""

    def __init__(self, commit="", toolchain=None, compiles=None, generated=None, system=None):
        self.commit = commit
        self.toolchain = toolchain or {}
        self.compiles = compiles or {}
        self.generated = generated or {}
        self.system = system or {}

    @staticmethod
    def read(path):
        with open(path) as f:
            lines = f.read().splitlines()
        record = Record(lines[0].strip() if lines else "")
        sections = {"toolchain": record.toolchain, "compile": record.compiles, "generated": record.generated,
                    "system": record.system}
        for line in lines[1:]:
            fields = line.split(" ", 2)
            if len(fields) == 3 and fields[0] in sections:
                key, value = (fields[1], fields[2]) if fields[0] == "toolchain" else (fields[2], fields[1])
                sections[fields[0]][key] = value
        return record

    def text(self, comment):
        lines = [self.commit, "# " + comment]
        lines += ["toolchain %s %s" % kv for kv in sorted(self.toolchain.items())]
        lines += ["system %s %s" % (d, k) for k, d in sorted(self.system.items())]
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
        f.write(record.text("%s: the toolchain, the system headers read, the compiles and the generated headers of "
                            "this commit's clean full run" % label))
    print("%s: base recorded as %s in %s: commit it" % (label, record.commit, base_file))
    return 0


# --- The toolchain ---------------------------------------------------------

# The paths of a package's file list that a compile's search for a header
# can find: what lies below an include folder, and headers anywhere (Qt's
# qplatformdefs.h sits in its mkspecs).
_HEADER_PATH = re.compile(r"/include/|\.(h|hh|hpp|hxx|inc|inl|tcc|def)$")


def file_digest(path):
    """A digest of a file's bytes; "missing" for one that cannot be read."""
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()[:16]
    except OSError:
        return "missing"


def system_digests(paths):
    """Each system header by the digest of its text, as a record keeps them."""
    return {p: file_digest(p) for p in sorted(set(paths))}


def _dpkg(*args):
    try:
        return subprocess.run(["dpkg-query", *args], capture_output=True, text=True).stdout
    except OSError:
        return ""


def _packages(names):
    """{package: (version, digest of the header paths it installs)} for those
    of names dpkg has installed, from one query."""
    out = _dpkg("-W", "-f=${binary:Package} ${db:Status-Status} ${Version}\n${db-fsys:Files}", *names)
    found, current = {}, None
    for line in out.splitlines():
        if line.startswith(" "):
            if current is not None and _HEADER_PATH.search(line):
                current[1].append(line.strip())
        elif line:
            name, status, version = (line.split(" ", 2) + ["", ""])[:3]
            current = (version, []) if status == "installed" else None
            if current is not None:
                found[name] = current
    return {n: (v, hashlib.sha256("\n".join(sorted(files)).encode()).hexdigest()[:16])
            for n, (v, files) in found.items()}


def compiler_identity(program):
    """Which compiler a name in a command runs: the file the name resolves to
    now and the first line of its --version (GCC's carries Debian's
    revision), so that c++ pointed at another compiler is another one."""
    path = shutil.which(program)
    if not path:
        return "missing"
    try:
        out = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.SubprocessError):
        out = ""
    first = next((line.strip() for line in out.splitlines() if line.strip()), "(no version)")
    return "%s %s" % (os.path.realpath(path), first)


def installed_versions(names):
    """The current value of each toolchain name (see toolchain_of): a
    package's version, a package's headers ("headers:PACKAGE"), a file's
    digest ("file:PATH"), a program's identity ("compiler:NAME"); "missing"
    for one that is not there."""
    packages = {n[len("headers:"):] if n.startswith("headers:") else n for n in names
                if not n.startswith(("compiler:", "file:"))}
    found = _packages(sorted(packages)) if packages else {}

    def value(name):
        if name.startswith("compiler:"):
            return compiler_identity(name[len("compiler:"):])
        if name.startswith("file:"):
            return file_digest(name[len("file:"):])
        if name.startswith("headers:"):
            return found.get(name[len("headers:"):], ("", "missing"))[1]
        return found.get(name, ("missing",))[0]

    return {n: value(n) for n in names}


def _owners(paths):
    """The Debian packages that hold paths, and the paths none holds."""
    paths = sorted(set(paths))
    owners, owned = set(), set()
    for line in _dpkg("-S", *paths).splitlines() if paths else []:
        packages, sep, path = line.partition(": ")
        if sep and not packages.startswith("diversion by"):
            owners.update(p.strip() for p in packages.split(","))
            owned.add(path)
    return owners, set(paths) - owned


def program_versions(files):
    """The versions of the Debian packages that hold a program's files, and
    each file no package holds by its digest ("file:PATH")."""
    owners, loose = _owners(files)
    return installed_versions(owners | {"file:" + f for f in loose})


def toolchain_of(programs, files, headers=()):
    """What a check records of its toolchain, whose move means checking
    everything: each program as its commands name it, by its identity
    ("compiler:NAME"); the versions of the Debian packages that hold the
    programs' files (program_versions); and, for each package that holds a
    system header the compiles read, which headers it installs
    ("headers:PACKAGE"): one added or removed can change what a search finds
    or a __has_include answers while no file read changed. The headers'
    text is the record's system part (system_digests), judged a header at
    a time, so an update that leaves what the compiles read as it was moves
    nothing."""
    owners, _ = _owners(headers)
    names = {"compiler:" + p for p in programs} | {"headers:" + p for p in owners}
    return dict(program_versions(files), **installed_versions(names))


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


def outside(root, build, paths):
    """The paths outside the source tree and the build folder, absolute:
    the system's."""
    build_dir = os.path.realpath(os.path.join(root, build))
    return {p for p in paths if not p.startswith(root + os.sep) and not p.startswith(build_dir + os.sep)}


def system_headers(root, build):
    """The files outside the source tree and the build folder that the
    build's compiles read, from ninja's dependency records."""
    build_dir = os.path.realpath(os.path.join(root, build))
    names = set().union(*ninja_deps(build, root).values())
    return outside(root, build, {os.path.realpath(os.path.join(build_dir, n)) for n in names})


def dependency_paths(text, directory):
    """The files a make rule (a compiler's dependency output) names after its
    target, absolute."""
    _, _, names = text.replace("\\\n", " ").partition(":")
    return {os.path.realpath(os.path.join(directory, n)) for n in names.split()}


def reads(directory, arguments):
    """The files a compile (its arguments, input included, without output or
    dependency options) reads, absolute, as its compiler answers without
    compiling (-M); None when it cannot tell: the compile fails, or names a
    header that is not there yet (one the build generates)."""
    try:
        result = subprocess.run([*arguments, "-M", "-MG"], cwd=directory, capture_output=True, text=True,
                                timeout=600)
    except (OSError, subprocess.SubprocessError):
        return None
    if result.returncode != 0:
        return None
    paths = dependency_paths(result.stdout, directory)
    return paths if all(os.path.exists(p) for p in paths) else None


def system_readers(compiles, system):
    """The keys of the compiles ({key: (folder, arguments)}) that read one of
    the system headers, each asked as reads does, in parallel; one that
    cannot tell counts as a reader. Nothing is asked when the set is empty."""
    if not system:
        return set()

    def read(item):
        key, (directory, arguments) = item
        return key, reads(directory, arguments)

    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        return {key for key, found in pool.map(read, compiles.items()) if found is None or found & system}


def system_changes(recorded):
    """The recorded system headers whose text is not the recorded one now (a
    header gone among them)."""
    return {path for path, d in recorded.items() if file_digest(path) != d}


def system_paths(changed):
    """The system headers among changed paths (the absolute ones)."""
    return {p for p in changed if os.path.isabs(p)}


def toolchain_change(recorded, versions=installed_versions):
    """Why the toolchain differs from the one recorded (a text), or None."""
    if not recorded:
        return "the base records no toolchain"
    if not any(n.startswith("compiler:") for n in recorded):
        return "the base records no compiler's identity"
    now = versions(list(recorded))
    moved = ["%s %s -> %s" % (n, v, now.get(n)) for n, v in sorted(recorded.items()) if now.get(n) != v]
    if moved:
        return "the toolchain changed since the base (%s%s)" % (", ".join(moved[:5]),
                                                               ", ..." if len(moved) > 5 else "")
    return None


def changes(label, record, root=None, versions=installed_versions):
    """The paths changed since the record's commit: the project's, relative
    to the source root, and the recorded system headers whose text changed,
    absolute. None, saying why, when everything is to be checked: the
    commit is not in this clone's history or the toolchain is not the
    recorded one."""
    changed = changed_since(record.commit, root)
    if changed is None:
        print("%s: the recorded base is not in this clone's history: checking everything" % label)
        return None
    why = toolchain_change(record.toolchain, versions)
    if why:
        print("%s: %s: checking everything" % (label, why))
        return None
    system = system_changes(record.system)
    if system:
        named = ", ".join(sorted(system)[:3]) + (", ..." if len(system) > 3 else "")
        print("%s: %d of the %d system headers the base read changed (%s): checking what reads them" %
              (label, len(system), len(record.system), named))
    return changed | system


def generated_changes(root, build, record, generated):
    """The generated headers (relative to the source root) whose text is not
    the one recorded."""
    return {os.path.relpath(os.path.join(root, build, path), root)
            for path, d in generated.items() if record.generated.get(path) != d}
