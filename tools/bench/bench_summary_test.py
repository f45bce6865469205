#!/usr/bin/env python3
"""The benchmarks' verdicts judge what their goals state: a figure is compared
as measured, never rounded first, a goal over every frame is judged on the
worst frame of all, and the summary line prints each comparison exactly."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_summary  # noqa: E402
from bench_summary import Check, every, line, parse_check  # noqa: E402


class VerdictTest(unittest.TestCase):
    def test_a_figure_is_compared_unrounded(self):
        # (name, value, relation, limit, holds)
        cases = [
            ("just past the ratio", 0.6049, "<=", 0.60, False),
            ("on the ratio", 0.60, "<=", 0.60, True),
            ("under the ratio", 0.5951, "<=", 0.60, True),
            ("just short of a floor", 0.7951, ">=", 0.80, False),
            ("a hair past a strict bound", 16.004, "<", 16, False),
        ]
        for name, value, relation, limit, holds in cases:
            with self.subTest(name):
                self.assertEqual(Check("ratio", value, relation, limit).holds(), holds)

    def test_a_check_from_the_command_line_is_compared_unrounded(self):
        # (text, holds, value)
        cases = [
            ("time ratio:0.6049<=0.60", False, 0.6049),
            ("time ratio:0.60<=0.60", True, 0.6),
            ("krtool/copy:6049/10000<=0.6", False, 0.6049),
            ("1.5049>=1.5", True, 1.5049),
            ("slowest query:nan<=100", False, None),
        ]
        for text, holds, value in cases:
            with self.subTest(text):
                check = parse_check(text)
                self.assertEqual(check.holds(), holds)
                if value is not None:
                    self.assertEqual(check.value, value)

    def test_every_frame_is_judged_on_the_worst_of_all(self):
        # (name, frames, holds): the frames of all rounds together.
        cases = [
            ("one slow frame among many", [5.0] * 200 + [17.0], False),
            ("one slow frame in one round of three", [5.0, 17.0, 5.0], False),
            ("every frame quick", [5.0] * 200 + [15.9], True),
            ("no frame at all", [], False),
        ]
        for name, frames, holds in cases:
            with self.subTest(name):
                self.assertEqual(every("frame ms", frames, "<", 16).holds(), holds)

    def test_every_value_over_a_floor_is_judged_on_the_least(self):
        self.assertFalse(every("files/s", [900, 10, 900], ">=", 100).holds())

    def test_the_line_prints_what_it_judged(self):
        text = line("ntfs-scan", "figure", None, 0.6049, "time <= 0.60",
                    [Check("time ratio", 0.6049, "<=", 0.6), Check("peak KiB", 1000, "<=", 2000)])
        self.assertIn("ratio: 0.6049 |", text)
        self.assertIn("judged: time ratio 0.6049 <= 0.6 MISSED; peak KiB 1000 <= 2000 held |", text)
        self.assertTrue(text.endswith("| MISSED"))
        self.assertTrue(line("x", "f", None, None, "g", [Check("r", 0.6, "<=", 0.6)]).endswith("| met"))

    def test_a_verdict_with_nothing_judged_is_missed(self):
        self.assertTrue(line("x", "f", None, None, "g", []).endswith("| judged: nothing | MISSED"))

    def test_an_exact_figure_keeps_every_digit(self):
        for value, text in ((0.6049382716049383, "0.6049382716049383"), (16.0, "16"), (102400, "102400")):
            with self.subTest(text):
                self.assertEqual(bench_summary.exact(value), text)

    def test_the_rounds_median_keeps_every_digit(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as rounds:
            rounds.write("krtool 0.0625\ncopy 0.3\nkrtool 0.125\ncopy 0.2\n")
        self.addCleanup(os.remove, rounds.name)
        out = io.StringIO()
        with redirect_stdout(out):
            bench_summary.print_stats(rounds.name, ["krtool", "copy"])
        self.assertEqual(out.getvalue(), "krtool 0.09375 0.0625\ncopy 0.25 0.2\n")


if __name__ == "__main__":
    unittest.main()
