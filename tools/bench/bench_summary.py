#!/usr/bin/env python3
"""The line every benchmark prints last, which run-all.sh collects: what was
measured, the anchor measured in the same run ("-" where there is none),
their ratio, the goal, and whether the goal was met.

  bench_summary.py NAME FIGURE ANCHOR RATIO GOAL CHECK...
Each CHECK is "A<=B" or "A>=B" of two numbers; the goal is met when every
one holds. From Python: line(name, figure, anchor, ratio, goal, met).

A program and its anchor are timed in alternating rounds, so a change of
load hits both; a verdict is taken from the medians, and the minimums are
printed beside them.
  bench_summary.py --stats FILE LABEL...
prints "LABEL median min" for each LABEL of FILE's "LABEL value ..." lines
(the value is the first number after the label)."""

import statistics
import sys


def line(name, figure, anchor, ratio, goal, met):
    return "summary %-15s %s | anchor: %s | ratio: %s | goal: %s | %s" % (
        name, figure, anchor or "-", ratio or "-", goal, "met" if met else "MISSED")


def holds(check):
    for relation, test in (("<=", lambda a, b: a <= b), (">=", lambda a, b: a >= b)):
        if relation in check:
            a, b = check.split(relation)
            return test(float(a), float(b))
    raise ValueError("not a check: " + check)


def stats(values):
    """(median, minimum) of the values."""
    return statistics.median(values), min(values)


def print_stats(path, labels):
    rounds = {label: [] for label in labels}
    for row in open(path):
        words = row.split()
        if len(words) >= 2 and words[0] in rounds:
            rounds[words[0]].append(float(words[1]))
    for label in labels:
        if not rounds[label]:
            sys.exit("no round of %s in %s" % (label, path))
        print("%s %.3f %.3f" % ((label,) + stats(rounds[label])))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--stats":
        print_stats(sys.argv[2], sys.argv[3:])
        return
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    name, figure, anchor, ratio, goal = sys.argv[1:6]
    print(line(name, figure, anchor, ratio, goal, all(holds(c) for c in sys.argv[6:])))


if __name__ == "__main__":
    main()
