#!/usr/bin/env python3
"""The layer check on small trees made for it: a clean tree passes, and each
kind of wrong include, link or thread start fails naming the file and line;
and on this repository, with wrong lines added to its files."""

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


    def test_includes_without_a_folder_are_found_through_the_include_folders(self):
        ui = {
            'ui/layer.txt': 'uses platform\ndeny ui/core ui/controls\n',
            'ui/CMakeLists.txt': 'add_library(ui STATIC core/a.cpp)\n'
                                 'target_include_directories(ui PUBLIC ${PROJECT_SOURCE_DIR} '
                                 '${CMAKE_CURRENT_SOURCE_DIR}/include)\n',
            'ui/include/ui.h': '',
            'ui/controls/button.h': '',
            'ui/core/a.cpp': '#include "ui.h"\n',
        }
        cases = [
            ('a header of a folder not used', 'engine/core/gui.cpp', '#include "ui.h"\n', 'engine/core/gui.cpp:1:'),
            ('a denied part, beside the file', 'ui/core/b.cpp', '#include "../controls/button.h"\n',
             'ui/core/b.cpp:1:'),
        ]
        self.assertEqual(self.check(ui), [])
        for name, path, text, where in cases:
            with self.subTest(name):
                errors = self.check(dict(ui, **{path: text}))
                self.assertEqual(len(errors), 1, errors)
                self.assertTrue(errors[0].startswith(where), errors[0])

    def test_links_follow_the_same_rules(self):
        made = {
            'platform/CMakeLists.txt': 'add_library(vq_fd STATIC fd/fd.cpp)\n',
            'engine/core/CMakeLists.txt': 'add_library(kr STATIC volume.cpp)\ntarget_link_libraries(kr PUBLIC vq_fd)\n',
            'mainapp/CMakeLists.txt': 'add_library(app STATIC a.cpp)\n',
        }
        self.assertEqual(self.check(made), [])
        cases = [
            ('a folder not in uses', 'engine/core/CMakeLists.txt',
             'add_library(kr STATIC volume.cpp)\ntarget_link_libraries(kr PRIVATE app)\n',
             'engine/core/CMakeLists.txt:2: kr links app'),
            ('a test of a folder not in uses', 'engine/CMakeLists.txt',
             'vq_add_test(kr_test SOURCES t.cpp LIBS vq_fd app THREADED)\n',
             'engine/CMakeLists.txt:1: kr_test links app'),
            ('a denied part', 'mainapp/scancore/CMakeLists.txt',
             'add_library(core STATIC c.cpp)\n\ntarget_link_libraries(core\n  PUBLIC vq_fd kr)\n',
             'mainapp/scancore/CMakeLists.txt:3: core links kr'),
        ]
        for name, path, text, where in cases:
            with self.subTest(name):
                errors = self.check(dict(made, **{path: text}))
                self.assertEqual(len(errors), 1, errors)
                self.assertTrue(errors[0].startswith(where), errors[0])

    def test_threads_start_only_where_named(self):
        for start in ('worker_ = vq::platform::Thread("w", [this] { run(); });\n',
                      'if (!platform::start_detached("w", work))\n', 'std::thread t([] {});\n',
                      'TaskGroup& Pending(); void f() { (void)Pending().start("w", g); }\n',
                      'vq::platform::TaskGroup* group; void f() { (void)group->start("w", g); }\n',
                      'if (!vq::platform::submit_to_thread_pool([] {}))\n', 'auto f = std::async([] {});\n'):
            with self.subTest(start):
                self.assertEqual(self.check({'platform/disks/watch.cpp': start,
                                             'platform/layer.txt': 'system yes\nthreads platform/thread platform/disks/watch.cpp\n'}), [])
                errors = self.check({'platform/disks/watch.cpp': start})
                self.assertEqual(len(errors), 1, errors)
                self.assertTrue(errors[0].startswith('platform/disks/watch.cpp:1:'), errors[0])

    def test_a_task_group_kept_in_the_header_starts_in_its_source(self):
        files = {'platform/disks/watch.h': 'class W { vq::platform::TaskGroup workers_; };\n',
                 'platform/disks/watch.cpp': '#include "platform/disks/watch.h"\nvoid W::go() { (void)workers_.start("w", g); }\n'
                                             'void W::other() { timer_.start(); }\n'}
        errors = self.check(files)
        self.assertEqual(len(errors), 1, errors)
        self.assertTrue(errors[0].startswith('platform/disks/watch.cpp:2:'), errors[0])

    def test_what_a_target_is_built_from_and_after(self):
        made = {
            'platform/CMakeLists.txt': 'add_library(vq_fd STATIC fd/fd.cpp)\n',
            'engine/CMakeLists.txt': 'add_library(kr_core OBJECT core/volume.cpp)\nadd_library(Kr SHARED x.cpp)\n'
                                     'add_library(kr_engine STATIC $<TARGET_OBJECTS:kr_core>)\n'
                                     'add_library(kr_testing STATIC testing/fake.cpp)\n',
            'mainapp/layer.txt': 'uses platform engine/kr_api.h\ntests-link kr_testing\nafter Kr\ntests mainapp/probe.cpp\n',
            'mainapp/CMakeLists.txt': 'add_library(app STATIC a.cpp)\nadd_dependencies(app Kr vq_fd)\n'
                                      'vq_add_test(app_test SOURCES t.cpp LIBS app kr_testing)\n'
                                      'add_dependencies(app_test kr_engine)\n',
        }
        self.assertEqual(self.check(made), [])
        cases = [
            ('a header use allows no target of its folder', 'add_library(app STATIC a.cpp)\n'
             'target_link_libraries(app PRIVATE kr_engine)\n', 'mainapp/CMakeLists.txt:2: app links kr_engine'),
            ('a test link outside a test', 'add_library(app STATIC a.cpp)\ntarget_link_libraries(app PRIVATE kr_testing)\n',
             'mainapp/CMakeLists.txt:2: app links kr_testing'),
            ('built after what it neither uses nor names', 'add_library(app STATIC a.cpp)\n'
             'add_dependencies(app kr_engine)\n', 'mainapp/CMakeLists.txt:2: app is built after kr_engine'),
            ('the objects of another folder', 'add_library(app STATIC a.cpp $<TARGET_OBJECTS:kr_core>)\n',
             'mainapp/CMakeLists.txt:1: app takes the objects of kr_core'),
            ('the sources of another folder', 'add_library(app STATIC\n  ${PROJECT_SOURCE_DIR}/engine/core/volume.cpp)\n',
             'mainapp/CMakeLists.txt:1: app compiles engine/core/volume.cpp'),
        ]
        for name, text, where in cases:
            with self.subTest(name):
                errors = self.check(dict(made, **{'mainapp/CMakeLists.txt': text}))
                self.assertEqual(len(errors), 1, errors)
                self.assertTrue(errors[0].startswith(where), errors[0])

    def test_grants_and_test_uses_widen_only_their_part(self):
        rules = {'mainapp/layer.txt': 'uses platform\ngrant mainapp/scancore engine\ntests-use engine/testing\n'
                                      'tests mainapp/probe.cpp\n'}
        allowed = {'mainapp/scancore/k.cpp': '#include "engine/kr_api.h"\n',
                   'mainapp/ui/k_test.cpp': '#include "engine/testing/fake.h"\n'}
        self.assertEqual(self.check(dict(rules, **allowed)), [])
        for path, text in (('mainapp/ui/k.cpp', '#include "engine/kr_api.h"\n'),
                           ('mainapp/ui/k.cpp', '#include "engine/testing/fake.h"\n')):
            with self.subTest(path=path, text=text):
                errors = self.check(dict(rules, **{path: text}))
                self.assertEqual(len(errors), 1, errors)

    def test_folders_may_not_use_each_other(self):
        errors = self.check({'platform/layer.txt': 'system yes\nuses engine\nthreads platform/thread\n'})
        self.assertEqual(errors, ['engine/layer.txt: folders use each other: engine -> platform -> engine'])


ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


class TheTreeTest(unittest.TestCase):
    def test_this_repository_keeps_its_layers(self):
        self.assertEqual(check_layers.check_tree(ROOT), [])

    def test_wrong_lines_added_to_this_repository_are_refused(self):
        # (file, line added after its first, what the checker must say)
        added = [
            ('mainapp/windows/update_check.cpp', '#include "updateagent/cab_unpack.h"', 'mainapp/ may include only'),
            ('mainapp/windows/update_check.cpp', '#include "engine/newfs/x.h"', 'mainapp/ may include only'),
            ('loginservice/pagewnd/common_window.cpp', '#include "pagehost/host_text.h"',
             'loginservice/ may include only'),
            ('loginservice/pagewnd/common_window.cpp', '#include "pageipc/ipc_catalogue.h"',
             'loginservice/ may include only'),
            # A header without a folder, found through zuruva's include folder.
            ('mainapp/scancore/scan_drivers.cpp', '#include "zuruva.h"', 'mainapp/scancore/ must not use zuruva/'),
            ('mainapp/scancore/CMakeLists.txt', 'target_link_libraries(vq_scancore PRIVATE zuruva)',
             'mainapp/scancore/ must not use zuruva/'),
            ('updateagent/CMakeLists.txt', 'target_link_libraries(vq_update_agent PRIVATE vq_login_server)',
             'updateagent/ may link only'),
            ('loginservice/pagewnd/CMakeLists.txt', 'target_link_libraries(vq_web_view_window PRIVATE pagehost_core)',
             'loginservice/ may link only'),
            ('remover/remover_wnd.cpp', 'void Spin() { vq::platform::Thread("spin", [] {}).join(); }',
             'threads start only in'),
            ('install/stats/stat_sender.cpp', 'void Go(vq::platform::TaskGroup& g) { (void)g.start("x", [] {}); }',
             'threads start only in'),
            ('mainapp/app/CMakeLists.txt', 'target_link_libraries(vq_app PRIVATE kr_engine)', 'mainapp/ may link only'),
            ('loginservice/app/CMakeLists.txt', 'add_dependencies(vq_login_app vq_setup_skin)',
             'may be built after only'),
            ('remover/CMakeLists.txt', 'add_library(vq_remover_bits OBJECT $<TARGET_OBJECTS:vq_login_server>)',
             'remover/ may link only'),
            ('remover/CMakeLists.txt', 'add_library(vq_remover_more STATIC ${PROJECT_SOURCE_DIR}/setup/main.cpp)',
             'remover/ may include only'),
        ]
        changes = {}
        for path, line, _ in added:
            text = changes.get(path)
            if text is None:
                with open(os.path.join(ROOT, path), encoding='utf-8') as f:
                    text = f.read()
            first, rest = text.split('\n', 1)
            changes[path] = first + '\n' + line + '\n' + rest
        errors = check_layers.check_tree(ROOT, changes)
        for path, line, says in added:
            with self.subTest(line):
                number = changes[path].split('\n').index(line) + 1
                found = [e for e in errors if e.startswith(f'{path}:{number}: ')]
                self.assertEqual(len(found), 1, errors)
                self.assertIn(says, found[0])
        self.assertEqual(len(errors), len(added), errors)


if __name__ == '__main__':
    unittest.main()
