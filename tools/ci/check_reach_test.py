#!/usr/bin/env python3
"""What the Release, header and tidy checks choose for a change since their
base, on a small CMake project laid out like this tree (a generated version
header read by a note compiled into four programs, a common library they
all link, one through a library between, a system include folder outside
the tree) and configured for real: a changed source chooses what reads it,
a changed configure_file input the readers of what it generates, a public
setting the compiles of every user, a private one its own library's only,
a changed system header the compiles that read it; a header reaches every
tidy reader; a moved toolchain means everything and cleans the Release
folder. The records are also taken of this machine's real toolchain (dpkg,
the compilers, the headers' bytes) and read back, so a record that loses
what it needs fails here."""

import hashlib
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compile_db  # noqa: E402


def load_script(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


release = load_script("release_build", "release-build.py")
headers = load_script("check_headers", "check-headers.py")
tidy = load_script("tidy", "tidy.py")

BUILD = "build"
TREE = {
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.25)
project(Reach CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_UNITY_BUILD ON)
include_directories(SYSTEM ${REACH_SYSTEM})
foreach(dir platform/version common mid programs alone)
  add_subdirectory(${dir})
endforeach()
""",
    "platform/version/CMakeLists.txt": """configure_file(version_values.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/version_values.h @ONLY)
set(NOTE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/version_note.cpp CACHE INTERNAL "")
set(NOTE_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated CACHE INTERNAL "")
function(stamp target)
  target_sources(${target} PRIVATE ${NOTE_SOURCE})
  target_include_directories(${target} PRIVATE ${NOTE_DIR})
endfunction()
""",
    "platform/version/version_values.h.in": "#define VQ_VERSION_MAJOR @PROJECT_VERSION_MAJOR@0\n",
    "platform/version/version_note.cpp": '#include "version_values.h"\nint note() { return VQ_VERSION_MAJOR; }\n',
    "platform/version/version_note.h": '#pragma once\n#include "version_values.h"\n',
    "common/CMakeLists.txt": """add_library(vq_common STATIC text_utils.cpp log_writer.cpp)
target_include_directories(vq_common PUBLIC ${PROJECT_SOURCE_DIR})
add_executable(text_utils_test text_utils_test.cpp)
target_link_libraries(text_utils_test PRIVATE vq_common)
""",
    "common/text_utils.h": "#pragma once\nint text();\n",
    "common/text_utils.cpp":
        '#include "common/text_utils.h"\n#include <sysvalues.h>\nint text() { return SYS_VALUE; }\n',
    "common/text_utils_test.cpp": '#include "common/text_utils.h"\nint main() { return text(); }\n',
    "common/log_writer.h": '#pragma once\n#include "common/text_utils.h"\n',
    "common/log_writer.cpp": '#include "log_writer.h"\nint log() { return text(); }\n',
    "mid/CMakeLists.txt": """add_library(vq_mid STATIC mid.cpp)
target_link_libraries(vq_mid PUBLIC vq_common)
""",
    "mid/mid.cpp": '#include "common/log_writer.h"\nint mid() { return text(); }\n',
    "programs/CMakeLists.txt": """foreach(program one two three)
  add_executable(${program} ${program}.cpp)
  target_link_libraries(${program} PRIVATE vq_mid)
  stamp(${program})
endforeach()
add_executable(four four.cpp)
target_link_libraries(four PRIVATE vq_common)
stamp(four)
""",
    "programs/one.cpp": '#include "common/text_utils.h"\nint main() { return text(); }\n',
    "programs/two.cpp": "int mid();\nint main() { return mid(); }\n",
    "programs/three.cpp": "int mid();\nint main() { return mid(); }\n",
    "programs/four.cpp": "#include <climits>\nint main() { return CHAR_BIT - 8; }\n",
    "alone/CMakeLists.txt": "add_executable(alone alone.cpp)\n",
    "alone/alone.h": "#pragma once\n#include <sysother.h>\nint alone();\n",
    "alone/alone.cpp": '#include "alone.h"\nint alone() { return 0; }\nint main() { return alone(); }\n',
}

# The system include folder's headers: one read by a source, one through a
# project header, one read by nothing.
SYSTEM = {
    "sysvalues.h": "#pragma once\n#define SYS_VALUE 1\n",
    "sysother.h": "#pragma once\n#define SYS_OTHER 2\n",
    "sysunread.h": "#pragma once\n",
}

# The changes tried, each as the edits it makes ({path: text appended}).
PUBLIC_SETTING = {"common/CMakeLists.txt": "target_compile_definitions(vq_common PUBLIC VQ_PROBE=1)\n"}
PRIVATE_SETTING = {"common/CMakeLists.txt": "target_compile_definitions(vq_common PRIVATE VQ_PROBE=1)\n"}
GENERATED_INPUT = {"platform/version/version_values.h.in": "static void unused() {}\n"}
NEW_TEST = {"common/CMakeLists.txt": "add_executable(log_writer_test log_writer.cpp)\n"}

USERS_OF_COMMON = {"vq_common", "vq_mid", "one", "two", "three", "four", "text_utils_test"}
PRODUCTION = sorted(p for p in TREE if p.endswith(".cpp") and not compile_db.NOT_PRODUCTION.search(p))


def target_of(obj):
    """The target an object is compiled for (build/<folder>/CMakeFiles/<target>.dir/...)."""
    return obj.split("CMakeFiles/", 1)[1].split(".dir/", 1)[0]


class Fixture:
    """The small tree, a git repository committed as the base, configured,
    and beside it its system include folder. One serves a test class: each
    case makes its edits with change() and undo() puts the base text back;
    a system header's edit is keyed by its absolute path (system())."""

    def __init__(self):
        self.folder = os.path.realpath(tempfile.mkdtemp(prefix="vq_reach_"))
        self.root = os.path.join(self.folder, "tree")
        self.texts = dict(TREE, **{self.system(name): text for name, text in SYSTEM.items()})
        for path, text in self.texts.items():
            self.write(path, text)
        self.git("init", "-q")
        self.git("add", ".")
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "base")
        self.configure()

    def remove(self):
        shutil.rmtree(self.folder)

    def system(self, name):
        return os.path.join(self.folder, "system", name)

    def head(self):
        return self.git("rev-parse", "HEAD").strip()

    def git(self, *args):
        return subprocess.run(["git", *args], cwd=self.root, check=True, capture_output=True, text=True).stdout

    def write(self, path, text, mode="w"):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, mode) as f:
            f.write(text)

    def configure(self):
        subprocess.run(["cmake", "-S", self.root, "-B", os.path.join(self.root, BUILD), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DREACH_SYSTEM=" + os.path.join(self.folder, "system")],
                       check=True, capture_output=True)

    def build(self, target="all"):
        subprocess.run(["ninja", "-C", os.path.join(self.root, BUILD), target], check=True, capture_output=True)

    def change(self, edits):
        """Appends each edit's text to its file and configures again; the
        paths changed."""
        for path, text in edits.items():
            self.write(path, text, "a")
        self.configure()
        return set(edits)

    def undo(self, edits):
        for path in edits:
            if path in self.texts:
                self.write(path, self.texts[path])
            else:
                os.remove(os.path.join(self.root, path))

    def product(self):
        return release.product_compiles(self.root, BUILD, "all")

    def commands(self):
        return compile_db.load(BUILD, self.root)

    def release_record(self):
        product = self.product()
        return compile_db.Record(compiles=release.digests(self.root, BUILD, product),
                                 generated=compile_db.generated_headers(self.root, BUILD,
                                                                        [c.command for c in product]))

    def unit_command(self, header):
        commands = self.commands()
        return headers.command_for(header, commands, {c.output: c for c in commands.values()}, {})

    def header_record(self, names):
        commands = list(self.commands().values())
        return compile_db.Record(
            compiles={h: compile_db.command_digest(self.root, BUILD, self.unit_command(h)) for h in names},
            generated=compile_db.generated_headers(self.root, BUILD, commands))

    def tidy_record(self):
        commands = self.commands()
        return compile_db.Record(
            compiles={s: compile_db.command_digest(self.root, BUILD, commands[s]) for s in PRODUCTION},
            generated=compile_db.generated_headers(self.root, BUILD, list(commands.values())))


class FixtureTest(unittest.TestCase):
    """A test over one configured tree, each case's edits undone after it."""

    @classmethod
    def setUpClass(cls):
        cls.tree = Fixture()
        cls.record = cls.base_record(cls.tree)

    @staticmethod
    def base_record(tree):
        """What the check under test records with its base."""
        return None

    @classmethod
    def tearDownClass(cls):
        cls.tree.remove()

    def change(self, edits):
        self.addCleanup(self.tree.undo, edits)
        return self.tree.change(edits)


class ReleaseChoiceTest(FixtureTest):
    """The Release check's compiles, named by target and own sources."""

    @staticmethod
    def base_record(tree):
        return tree.release_record()

    def chosen(self, edits):
        tree, record = self.tree, self.record
        changed = self.change(edits)
        product = tree.product()
        chosen = set(release.choose(tree.root, BUILD, product, record, changed))
        members = {c.output: {os.path.basename(m) for m in c.members} for c in product}
        return {(target_of(o), name) for o in chosen for name in members[o]}

    def test_each_change_chooses_the_compiles_it_reaches(self):
        note_users = {(p, "version_note.cpp") for p in ("one", "two", "three", "four")}
        cases = [
            ("one source changed chooses its compile only",
             {"alone/alone.cpp": "int more() { return 1; }\n"}, {("alone", "alone.cpp")}),
            ("a header changed chooses every compile that reads it",
             {"common/text_utils.h": "int more();\n"},
             {("vq_common", "text_utils.cpp"), ("vq_common", "log_writer.cpp"), ("vq_mid", "mid.cpp"),
              ("one", "one.cpp"), ("one", "version_note.cpp"), ("text_utils_test", "text_utils_test.cpp")}),
            ("a configure_file input reaches the readers of the header it generates", GENERATED_INPUT,
             note_users | {("one", "one.cpp"), ("two", "two.cpp"), ("three", "three.cpp"), ("four", "four.cpp")}),
            ("a private setting chooses its own library's compiles", PRIVATE_SETTING,
             {("vq_common", "text_utils.cpp"), ("vq_common", "log_writer.cpp")}),
            ("a new program in a build file chooses its own compile", NEW_TEST, {("log_writer_test", "log_writer.cpp")}),
            ("a system header changed chooses the compiles that read it, a batch whole",
             {self.tree.system("sysvalues.h"): "#define SYS_MORE 1\n"},
             {("vq_common", "text_utils.cpp"), ("vq_common", "log_writer.cpp")}),
            ("a system header read through a project header chooses the compiles that read that",
             {self.tree.system("sysother.h"): "#define SYS_MORE 1\n"}, {("alone", "alone.cpp")}),
            ("a system header no compile reads chooses none", {self.tree.system("sysunread.h"): "#define SYS_MORE 1\n"},
             set()),
        ]
        for name, edits, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.chosen(edits), expected)
                self.doCleanups()

    def test_a_public_setting_reaches_every_compile_of_its_users(self):
        chosen = self.chosen(PUBLIC_SETTING)
        self.assertEqual({t for t, _ in chosen}, USERS_OF_COMMON)
        # The version note, compiled into each of the four programs, each time.
        self.assertEqual({t for t, name in chosen if name == "version_note.cpp"}, {"one", "two", "three", "four"})
        self.assertNotIn(("alone", "alone.cpp"), chosen)


class ToolchainTest(FixtureTest):
    def test_a_moved_toolchain_or_a_missing_base_means_everything(self):
        tree = self.tree
        head = tree.head()
        self.change({"alone/alone.cpp": "int more() { return 1; }\n"})
        recorded = {"compiler:/usr/bin/c++": "/usr/bin/g++-12 c++ (Debian 12.2.0-14) 12.2.0", "g++-12": "12.2.0-14",
                    "headers:qt6-base-dev": "0123456789abcdef"}
        cases = [
            ("the same toolchain: what changed", head, recorded, {"alone/alone.cpp"}),
            ("a new compiler", head, dict(recorded, **{"g++-12": "12.2.0-15"}), None),
            ("another compiler behind the same name", head,
             dict(recorded, **{"compiler:/usr/bin/c++": "/usr/bin/clang Debian clang version 14.0.6"}), None),
            ("a library that installs other headers", head, dict(recorded, **{"headers:qt6-base-dev": "fedcba"}),
             None),
            ("a package gone", head, dict(recorded, **{"headers:qt6-base-dev": "missing"}), None),
            ("a base that records no toolchain", head, None, None),
            ("a base that records no compiler's identity", head, {"g++-12": "12.2.0-14"}, None),
            ("a base not in the history", "0" * 40, recorded, None),
        ]
        for name, commit, now, expected in cases:
            with self.subTest(name):
                toolchain = {n: v for n, v in recorded.items() if n in now} if now is not None else {}
                record = compile_db.Record(commit, toolchain=toolchain)

                def versions(names, now=now):
                    return {n: (now or {}).get(n, "missing") for n in names}

                self.assertEqual(compile_db.changes("test", record, tree.root, versions), expected)

    def test_the_release_folder_is_cleaned_when_its_toolchain_or_a_header_read_moves(self):
        tree = self.tree
        program = os.path.join(tree.root, BUILD, "alone", "alone")
        now = {"g++-12": "12.2.0-14"}

        def versions(names):
            return {n: now.get(n, "missing") for n in names}

        def new_compiler():
            now["g++-12"] = "12.2.0-15"

        def header_read():
            # A package's header keeps the package's time, which ninja would take as older than the object.
            times = os.stat(tree.system("sysother.h"))
            self.change({tree.system("sysother.h"): "#define SYS_MORE 1\n"})
            os.utime(tree.system("sysother.h"), ns=(times.st_atime_ns, times.st_mtime_ns))

        def header_unread():
            self.change({tree.system("sysunread.h"): "#define SYS_MORE 1\n"})

        # Steps in order, each run as the script runs it: kept or cleaned, then built, then the reads noted.
        steps = [
            ("none noted", None, True),
            ("the same toolchain", None, False),
            ("a new compiler", new_compiler, True),
            ("the new compiler noted", None, False),
            ("a system header the objects read", header_read, True),
            ("the new header noted", None, False),
            ("a system header none of the objects read", header_unread, False),
        ]
        tree.build("alone")
        for name, step, cleaned in steps:
            with self.subTest(name):
                if step:
                    step()
                self.assertEqual(release.keep_toolchain(tree.root, BUILD, ["g++-12"], versions), cleaned)
                self.assertEqual(os.path.exists(program), not cleaned, "the objects go with the folder's toolchain")
                tree.build("alone")
                release.note_reads(tree.root, BUILD)

    def test_a_record_reads_back_as_written(self):
        record = compile_db.Record("a" * 40, {"g++-12": "12.2.0-14", "compiler:c++": "/usr/bin/g++-12 c++ (Debian)"},
                                   {"x/CMakeFiles/y.dir/a.o": "0123"}, {"gen/v.h": "4567"},
                                   {"/usr/include/stdio.h": "89ab"})
        path = os.path.join(tempfile.mkdtemp(prefix="vq_record_"), "base")
        self.addCleanup(shutil.rmtree, os.path.dirname(path))
        with open(path, "w") as f:
            f.write(record.text("test"))
        back = compile_db.Record.read(path)
        self.assertEqual((back.commit, back.toolchain, back.compiles, back.generated, back.system),
                         (record.commit, record.toolchain, record.compiles, record.generated, record.system))


class HeaderChoiceTest(FixtureTest):
    NAMES = ["alone/alone.h", "common/log_writer.h", "common/text_utils.h", "platform/version/version_note.h"]

    @staticmethod
    def base_record(tree):
        return tree.header_record(HeaderChoiceTest.NAMES)

    def test_each_change_chooses_the_headers_it_reaches(self):
        cases = [
            ("a header changed chooses it and those that include it", {"common/text_utils.h": "int more();\n"},
             ["common/log_writer.h", "common/text_utils.h"]),
            ("a public setting chooses the headers checked with its users' flags", PUBLIC_SETTING,
             ["common/log_writer.h", "common/text_utils.h", "platform/version/version_note.h"]),
            ("a configure_file input chooses the headers that include what it generates", GENERATED_INPUT,
             ["platform/version/version_note.h"]),
            ("a system header changed chooses the headers whose units read it",
             {self.tree.system("sysother.h"): "#define SYS_MORE 1\n"}, ["alone/alone.h"]),
            ("a system header only a source reads chooses no header",
             {self.tree.system("sysvalues.h"): "#define SYS_MORE 1\n"}, []),
        ]
        tree, record = self.tree, self.record
        for name, edits, expected in cases:
            with self.subTest(name):
                changed = self.change(edits)
                chosen = headers.changed_headers(tree.root, BUILD, self.NAMES, tree.unit_command,
                                                 list(tree.commands().values()), record, changed)
                self.assertEqual(chosen, expected)
                self.doCleanups()


class TidyChoiceTest(FixtureTest):
    @staticmethod
    def base_record(tree):
        return tree.tidy_record()

    def chosen(self, edits):
        changed = self.change(edits)
        return tidy.changed_sources(self.tree.root, BUILD, PRODUCTION, self.tree.commands(), self.record, changed)

    def test_each_change_chooses_the_sources_it_reaches(self):
        cases = [
            ("one source changed chooses it only", {"alone/alone.cpp": "int more() { return 1; }\n"},
             ["alone/alone.cpp"]),
            ("a header changed chooses every production source that reads it",
             {"common/text_utils.h": "int more();\n"},
             ["common/log_writer.cpp", "common/text_utils.cpp", "mid/mid.cpp", "programs/one.cpp"]),
            ("a public setting chooses its users' sources", PUBLIC_SETTING,
             ["common/log_writer.cpp", "common/text_utils.cpp", "mid/mid.cpp", "platform/version/version_note.cpp",
              "programs/four.cpp", "programs/one.cpp", "programs/three.cpp", "programs/two.cpp"]),
            ("a configure_file input chooses the readers of what it generates", GENERATED_INPUT,
             ["platform/version/version_note.cpp"]),
            (".clang-tidy changed chooses every source", {".clang-tidy": "Checks: bugprone-*\n"}, PRODUCTION),
            ("a system header changed chooses the sources that read it, not the rest of their batch",
             {self.tree.system("sysvalues.h"): "#define SYS_MORE 1\n"}, ["common/text_utils.cpp"]),
            ("a system header read through a project header chooses the sources that read that",
             {self.tree.system("sysother.h"): "#define SYS_MORE 1\n"}, ["alone/alone.cpp"]),
            ("a system header no source reads chooses none", {self.tree.system("sysunread.h"): "#define SYS_MORE 1\n"},
             []),
        ]
        for name, edits, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.chosen(edits), expected)
                self.doCleanups()


def dpkg_query(*args):
    return subprocess.run(["dpkg-query", *args], capture_output=True, text=True, check=True).stdout


def text_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


class RealToolchainTest(FixtureTest):
    """The checks' records of this machine's toolchain, read back through the
    real reader (dpkg-query, the compilers, the headers' bytes): a fake
    reader passes a record that holds no versions or no text."""

    @staticmethod
    def base_record(tree):
        tree.build()
        record = release.base_record(tree.root, BUILD, tree.product())
        record.commit = tree.head()
        return record

    def needs(self, program):
        """Skips without the program; fails where VQ_CI is set, since CI's
        install stage installs it."""
        if not shutil.which(program):
            message = "%s is not installed (tools/install-deps.sh installs it)" % program
            if os.environ.get("VQ_CI"):
                self.fail(message)
            self.skipTest(message)

    def compiler(self):
        """The compiler as the commands name it (CMake's, /usr/bin/c++)."""
        return self.tree.product()[0].command.compiler

    def climits(self):
        """The real <climits> programs/four.cpp reads, as the compiler finds it."""
        rule = subprocess.run([self.compiler(), "-x", "c++", "-M", "-"], input="#include <climits>\n",
                              capture_output=True, text=True, check=True).stdout
        return os.path.realpath(next(p for p in rule.replace("\\\n", " ").split() if p.endswith("/climits")))

    def test_the_record_holds_dpkg_s_versions_and_the_headers_bytes(self):
        compiler, header, record = self.compiler(), self.climits(), self.record
        named = shutil.which(compiler)
        driver = os.path.realpath(named)
        version = subprocess.run([named, "--version"], capture_output=True, text=True).stdout.splitlines()[0].strip()
        owner = dpkg_query("-S", driver).partition(": ")[0]
        cases = [
            ("the compiler by the file its name runs and its version", record.toolchain, "compiler:" + compiler,
             "%s %s" % (driver, version)),
            ("the compiler's package at the version dpkg has", record.toolchain, owner,
             dpkg_query("-W", "-f=${Version}", owner)),
            ("a header of the system read, by its bytes", record.system, header, text_digest(header)),
            ("a header of the fixture's system folder, by its bytes", record.system, self.tree.system("sysvalues.h"),
             text_digest(self.tree.system("sysvalues.h"))),
        ]
        for name, part, key, expected in cases:
            with self.subTest(name):
                self.assertEqual(part.get(key), expected)
        header_owner = dpkg_query("-S", header).partition(": ")[0]
        self.assertNotIn(record.toolchain.get("headers:" + header_owner, "missing"), ("missing", ""),
                         "the headers installed by the package of a header read")
        self.assertNotIn(self.tree.system("sysunread.h"), record.system, "a header no compile reads")

    def test_the_real_reader_moves_what_moved_and_nothing_else(self):
        compiler, header, record = self.compiler(), self.climits(), self.record
        owner = dpkg_query("-S", os.path.realpath(shutil.which(compiler))).partition(": ")[0]
        header_owner = dpkg_query("-S", header).partition(": ")[0]
        cases = [
            ("as recorded: nothing", {}, {}, set()),
            ("the compiler's package at another version", {owner: "0"}, {}, None),
            ("another compiler behind the name", {"compiler:" + compiler: "/usr/bin/clang Debian clang version 14.0.6"},
             {}, None),
            ("a package that installs other headers", {"headers:" + header_owner: "0123456789abcdef"}, {}, None),
            ("a header read, with other bytes: its readers", {}, {header: "0123456789abcdef"}, {header}),
        ]
        for name, toolchain, system, expected in cases:
            with self.subTest(name):
                changed = compile_db.Record(record.commit, dict(record.toolchain, **toolchain),
                                            system=dict(record.system, **system))
                self.assertEqual(compile_db.changes("test", changed, self.tree.root), expected)

    def test_a_compiler_name_pointed_at_another_compiler_means_everything(self):
        self.needs("g++")
        self.needs("clang++")
        link = os.path.join(self.tree.folder, "bin", "c++")
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(shutil.which("g++"), link)
        self.addCleanup(os.remove, link)
        record = compile_db.Record(self.tree.head(),
                                   compile_db.toolchain_of({link}, compile_db.compiler_files({link})))
        self.assertEqual(compile_db.changes("test", record, self.tree.root), set(), "the same compiler")
        os.remove(link)
        os.symlink(shutil.which("clang++"), link)
        self.assertIsNone(compile_db.changes("test", record, self.tree.root), "c++ pointed at clang++")

    def test_each_check_records_the_system_headers_its_compiles_read(self):
        self.needs("clang-tidy")
        self.needs("clang++")
        tree = self.tree
        commands = tree.commands()
        for header in HeaderChoiceTest.NAMES:
            status, errors = headers.compile_unit(tree.root, BUILD, header, tree.unit_command(header))
            self.assertEqual(status, 0, errors)
        checker = tidy.Tidy(tree.root, commands)
        self.addCleanup(checker.scratch.cleanup)
        for source in PRODUCTION:
            self.assertIsNotNone(checker.key(source, commands[source]), source)
        climits, values, other, unread = (self.climits(), tree.system("sysvalues.h"), tree.system("sysother.h"),
                                          tree.system("sysunread.h"))
        cases = [
            ("release: the build's dependency records", self.record, self.compiler(), {climits, values, other},
             {unread}),
            ("header check: the units' dependency files",
             headers.base_record(tree.root, BUILD, HeaderChoiceTest.NAMES, tree.unit_command,
                                 list(commands.values())), self.compiler(), {other}, {values, climits, unread}),
            ("tidy: clang's preprocessing of each source", tidy.base_record(tree.root, BUILD, checker, PRODUCTION),
             "clang-tidy", {climits, values, other}, {unread}),
        ]
        for name, record, program, read, unread in cases:
            with self.subTest(name):
                self.assertEqual({h: record.system.get(h) for h in read}, {h: text_digest(h) for h in read})
                self.assertFalse(unread & set(record.system), "headers it does not read")
                self.assertNotIn(record.toolchain.get("compiler:" + program, "missing"), ("missing", ""))


if __name__ == "__main__":
    unittest.main()
