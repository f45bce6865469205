#!/usr/bin/env python3
"""The line every benchmark prints last, which run-all.sh collects: what was
measured, the anchor measured in the same run ("-" where there is none),
their ratio, the goal, and whether the goal was met.

  bench_summary.py NAME FIGURE ANCHOR RATIO GOAL CHECK...
Each CHECK is "A<=B" or "A>=B" of two numbers; the goal is met when every
one holds. From Python: line(name, figure, anchor, ratio, goal, met)."""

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


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    name, figure, anchor, ratio, goal = sys.argv[1:6]
    print(line(name, figure, anchor, ratio, goal, all(holds(c) for c in sys.argv[6:])))


if __name__ == "__main__":
    main()
