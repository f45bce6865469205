#!/usr/bin/env python3
"""The layer check on small trees made for it: a clean tree passes, and each
kind of wrong include or thread start fails naming the file and line."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


class LayerCheckTest(unittest.TestCase):
    def make_tree(self, files):
        root = tempfile.mkdtemp(prefix='vq_layers_')
        self.addCleanup(lambda: __import__('shutil').rmtree(root))
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    BASE = {
        'platform/layer.txt': 'system yes\nthreads platform/thread\n',
        'platform/fd/fd.h': '#include <unistd.h>\n#include "platform/fd/other.h"\n',
        'platform/thread/thread.h': 'std::thread t;\n',
        'engine/layer.txt': 'uses platform\n',
        'engine/core/volume.cpp': '#include "engine/core/volume.h"\n#include "platform/fd/fd.h"\n#include <vector>\n',
        'engine/core/volume_test.cpp': '#include <unistd.h>\n#include <thread>\nstd::thread t;\n',
        'mainapp/layer.txt': 'uses platform engine\ndeny mainapp/scancore engine/core\ntests mainapp/probe.cpp\n',
        'mainapp/scancore/bridge.cpp': '#include "engine/kr_api.h"\n',
        'mainapp/probe.cpp': '#include <unistd.h>\n',
        'docs/notes.cpp': '#include "mainapp/x.h"\n',  # docs/ holds no code to check
    }

    def check(self, changes):
        files = dict(self.BASE)
        files.update(changes)
        return check_layers.check_tree(self.make_tree(files))

    def test_the_clean_tree_passes(self):
        self.assertEqual(self.check({}), [])

    def test_each_wrong_include_fails_at_its_line(self):
        cases = [
            ('a folder not in uses', 'engine/core/bad.cpp', '#include <vector>\n#include "mainapp/app.h"\n',
             'engine/core/bad.cpp:2:'),
            ('the layer below includes the one above', 'platform/fd/up.cpp', '#include "engine/core/volume.h"\n',
             'platform/fd/up.cpp:1:'),
            ('an OS header above platform/', 'engine/core/os.cpp', '#include <sys/stat.h>\n', 'engine/core/os.cpp:1:'),
            ('a denied part of an allowed folder', 'mainapp/scancore/deep.cpp', '#include "engine/core/volume.h"\n',
             'mainapp/scancore/deep.cpp:1:'),
            ('a thread started outside platform/thread', 'platform/fd/worker.cpp', 'auto t = std::thread([] {});\n',
             'platform/fd/worker.cpp:1:'),
            ('a test may not use a folder it does not use', 'engine/core/x_test.cpp', '#include "mainapp/app.h"\n',
             'engine/core/x_test.cpp:1:'),
        ]
        for name, path, text, where in cases:
            with self.subTest(name):
                errors = self.check({path: text})
                self.assertEqual(len(errors), 1, errors)
                self.assertTrue(errors[0].startswith(where), errors[0])

    def test_what_is_allowed(self):
        cases = [
            ('a test reaches the OS and starts threads', 'engine/core/y_test.cpp', '#include <fcntl.h>\nstd::thread t;\n'),
            ('test support', 'engine/testing/fixture.cpp', '#include <fcntl.h>\n'),
            ('a file the layer names as a test\'s', 'mainapp/probe.cpp', '#include <sys/wait.h>\n'),
            ('a tests folder may use a denied part', 'mainapp/scancore/bridge_test.cpp', '#include "engine/core/volume.h"\n'),
            ('standard and library headers', 'engine/core/lib.cpp', '#include <thread>\n#include <json/json.h>\n'),
            ('std::thread:: is no start', 'engine/core/count.cpp', 'auto n = std::thread::hardware_concurrency();\n'),
            ('a generated header without a folder', 'engine/core/gen.cpp', '#include "version_note.h"\n'),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                self.assertEqual(self.check({path: text}), [])

    def test_a_folder_without_rules_and_a_bad_rule_fail(self):
        errors = self.check({'newprog/main.cpp': 'int main() {}\n'})
        self.assertEqual(errors, ['newprog/: no layer.txt says what it may include'])
        errors = self.check({'engine/layer.txt': 'uses platform\nallow everything\n'})
        self.assertEqual(len(errors), 1)
        self.assertIn('not a rule', errors[0])


class TheTreeTest(unittest.TestCase):
    def test_this_repository_keeps_its_layers(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
        self.assertEqual(check_layers.check_tree(root), [])


if __name__ == '__main__':
    unittest.main()
