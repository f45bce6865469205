#!/usr/bin/env python3
"""What the Release, header and tidy checks choose for a change since their
base, on a small CMake project laid out like this tree (a generated version
header read by a note compiled into four programs, a common library they
all link, one through a library between) and configured for real: a changed
source chooses what reads it, a changed configure_file input the readers of
what it generates, a public setting the compiles of every user, a private
one its own library's only; a header reaches every tidy reader; a moved
toolchain means everything and cleans the Release folder."""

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
    "common/text_utils.cpp": '#include "common/text_utils.h"\nint text() { return 1; }\n',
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
    "programs/four.cpp": "int main() { return 0; }\n",
    "alone/CMakeLists.txt": "add_executable(alone alone.cpp)\n",
    "alone/alone.h": "#pragma once\nint alone();\n",
    "alone/alone.cpp": '#include "alone.h"\nint alone() { return 0; }\nint main() { return alone(); }\n',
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
    """The small tree, a git repository committed as the base, configured.
    One serves a test class: each case makes its edits with change() and
    undone() puts the base text back."""

    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="vq_reach_"))
        for path, text in TREE.items():
            self.write(path, text)
        self.git("init", "-q")
        self.git("add", ".")
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "base")
        self.configure()

    def remove(self):
        shutil.rmtree(self.root)

    def git(self, *args):
        return subprocess.run(["git", *args], cwd=self.root, check=True, capture_output=True, text=True).stdout

    def write(self, path, text, mode="w"):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, mode) as f:
            f.write(text)

    def configure(self):
        subprocess.run(["cmake", "-S", self.root, "-B", os.path.join(self.root, BUILD), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release"], check=True, capture_output=True)

    def change(self, edits):
        """Appends each edit's text to its file and configures again; the
        paths changed."""
        for path, text in edits.items():
            self.write(path, text, "a")
        self.configure()
        return set(edits)

    def undo(self, edits):
        for path in edits:
            if path in TREE:
                self.write(path, TREE[path])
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
        head = tree.git("rev-parse", "HEAD").strip()
        self.change({"alone/alone.cpp": "int more() { return 1; }\n"})
        recorded = {"g++-12": "12.2.0-14", "qt6-base-dev": "6.4.2-1"}
        cases = [
            ("the same toolchain: what changed", head, recorded, {"alone/alone.cpp"}),
            ("a new compiler", head, dict(recorded, **{"g++-12": "12.2.0-15"}), None),
            ("a new library", head, dict(recorded, **{"qt6-base-dev": "6.4.2-2"}), None),
            ("a package gone", head, dict(recorded, **{"qt6-base-dev": "missing"}), None),
            ("a base that records no toolchain", head, None, None),
            ("a base not in the history", "0" * 40, recorded, None),
        ]
        for name, commit, now, expected in cases:
            with self.subTest(name):
                record = compile_db.Record(commit, toolchain=recorded if now is not None else {})

                def versions(names, now=now):
                    return {n: (now or {}).get(n, "missing") for n in names}

                self.assertEqual(compile_db.changes("test", record, tree.root, versions), expected)

    def test_the_release_folder_is_cleaned_when_its_toolchain_moves(self):
        tree = self.tree
        subprocess.run(["ninja", "-C", os.path.join(tree.root, BUILD), "alone"], check=True, capture_output=True)
        program = os.path.join(tree.root, BUILD, "alone", "alone")
        now = {"g++-12": "12.2.0-14"}

        def versions(names):
            return {n: now.get(n, "missing") for n in names}

        self.assertTrue(release.keep_toolchain(tree.root, BUILD, ["g++-12"], versions), "none noted")
        subprocess.run(["ninja", "-C", os.path.join(tree.root, BUILD), "alone"], check=True, capture_output=True)
        self.assertFalse(release.keep_toolchain(tree.root, BUILD, ["g++-12"], versions), "the same one")
        self.assertTrue(os.path.exists(program))
        now["g++-12"] = "12.2.0-15"
        self.assertTrue(release.keep_toolchain(tree.root, BUILD, ["g++-12"], versions), "a new one")
        self.assertFalse(os.path.exists(program), "the objects of the old one are gone")
        self.assertFalse(release.keep_toolchain(tree.root, BUILD, ["g++-12"], versions), "noted")

    def test_a_record_reads_back_as_written(self):
        record = compile_db.Record("a" * 40, {"g++-12": "12.2.0-14"}, {"x/CMakeFiles/y.dir/a.o": "0123"},
                                   {"gen/v.h": "4567"})
        path = os.path.join(tempfile.mkdtemp(prefix="vq_record_"), "base")
        self.addCleanup(shutil.rmtree, os.path.dirname(path))
        with open(path, "w") as f:
            f.write(record.text("test"))
        back = compile_db.Record.read(path)
        self.assertEqual((back.commit, back.toolchain, back.compiles, back.generated),
                         (record.commit, record.toolchain, record.compiles, record.generated))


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
        ]
        for name, edits, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.chosen(edits), expected)
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
