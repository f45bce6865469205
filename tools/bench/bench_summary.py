#!/usr/bin/env python3
"""The line every benchmark prints last, which run-all.sh collects: what was
measured, the anchor measured in the same run ("-" where there is none),
their ratio, the goal, each comparison the verdict made, and whether the goal
was met.

  bench_summary.py NAME FIGURE ANCHOR RATIO GOAL CHECK...
Each CHECK is "[LABEL:]A<=B" (or >=, <, >) of two numbers, each a number or
a quotient "X/Y"; the goal is met when every one holds. RATIO is "-", a
number or a quotient. From Python: line(name, figure, anchor, ratio, goal,
checks) with Check and every().

Figures are compared as measured, never rounded first (0.6049 misses
"<= 0.6"), and the line prints each comparison with every digit of its
figure. A goal over every item (every frame, every query) is judged on the
worst of them, from every round.

A program and its anchor are timed in alternating rounds, so a change of
load hits both; a verdict stated on medians is taken from the medians, and
the minimums are printed beside them.
  bench_summary.py --stats FILE LABEL...
prints "LABEL median min" for each LABEL of FILE's "LABEL value ..." lines
(the value is the first number after the label).
  bench_summary.py --time LABEL OUT COMMAND...
runs COMMAND with its output to the file OUT (its errors dropped) and prints
"LABEL seconds peak_kib"."""

import collections
import operator
import statistics
import subprocess
import sys
import tempfile
import time

RELATIONS = {"<=": operator.le, ">=": operator.ge, "<": operator.lt, ">": operator.gt}


def exact(number):
    """The number with every digit it holds: the shortest text that reads
    back as the same float, so what is printed is what was compared."""
    number = float(number)
    return "%d" % number if number.is_integer() else repr(number)


class Check(collections.namedtuple("Check", "label value relation limit")):
    """One comparison of a verdict: the figure as measured against its goal."""

    def holds(self):
        return RELATIONS[self.relation](float(self.value), float(self.limit))

    def __str__(self):
        return "%s%s %s %s %s" % (self.label + " " if self.label else "", exact(self.value), self.relation,
                                  exact(self.limit), "held" if self.holds() else "MISSED")


def every(label, values, relation, limit):
    """The check of a goal each value must meet, made on the worst of them.
    No values at all is not a pass: the figure is then NaN, which holds
    nothing."""
    values = [float(v) for v in values]
    if not values:
        return Check(label, float("nan"), relation, limit)
    worst = max(values) if relation in ("<", "<=") else min(values)
    return Check(label, worst, relation, limit)


def number(text):
    """A number of the command line: "X" or the quotient "X/Y", unrounded."""
    if "/" in text:
        numerator, denominator = text.split("/", 1)
        return float(numerator) / float(denominator)
    return float(text)


def parse_check(text):
    """A Check from "[LABEL:]A<=B" (or >=, <, >)."""
    label, _, expression = text.rpartition(":")
    for relation in ("<=", ">=", "<", ">"):
        if relation in expression:
            a, b = expression.split(relation, 1)
            return Check(label.strip(), number(a), relation, number(b))
    raise ValueError("not a check: " + text)


def line(name, figure, anchor, ratio, goal, checks):
    """The summary line; the goal is met when there is a check and every one
    holds."""
    checks = list(checks)
    met = bool(checks) and all(c.holds() for c in checks)
    if isinstance(ratio, (int, float)):
        ratio = exact(ratio)
    return "summary %-15s %s | anchor: %s | ratio: %s | goal: %s | judged: %s | %s" % (
        name, figure, anchor or "-", ratio or "-", goal, "; ".join(map(str, checks)) or "nothing",
        "met" if met else "MISSED")


def stats(values):
    """(median, minimum) of the values."""
    return statistics.median(values), min(values)


def print_stats(path, labels):
    rounds = {label: [] for label in labels}
    with open(path) as rows:
        for row in rows:
            words = row.split()
            if len(words) >= 2 and words[0] in rounds:
                rounds[words[0]].append(float(words[1]))
    for label in labels:
        if not rounds[label]:
            sys.exit("no round of %s in %s" % (label, path))
        median, least = stats(rounds[label])
        print(label, exact(median), exact(least))


def timed(command, out=subprocess.DEVNULL, env=None):
    """(wall seconds, peak KiB) of one run of the command, its output to out.
    GNU time reports the peak (a child of this interpreter would count the
    interpreter's pages as its own); the wall time is taken here, since GNU
    time's own is cut to hundredths."""
    with tempfile.NamedTemporaryFile("r") as peak:
        started = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + list(command), stdout=out,
                       stderr=subprocess.DEVNULL, env=env, check=False)
        seconds = time.perf_counter() - started
        words = peak.read().split()
    return seconds, int(words[-1]) if words else 0


def print_timed(label, out_path, command):
    with open(out_path, "wb") as out:
        seconds, kib = timed(command, out)
    print(label, exact(seconds), kib)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--stats":
        print_stats(sys.argv[2], sys.argv[3:])
        return
    if len(sys.argv) >= 5 and sys.argv[1] == "--time":
        print_timed(sys.argv[2], sys.argv[3], sys.argv[4:])
        return
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    name, figure, anchor, ratio, goal = sys.argv[1:6]
    if ratio != "-":
        ratio = number(ratio)
    print(line(name, figure, anchor, ratio, goal, [parse_check(c) for c in sys.argv[6:]]))


if __name__ == "__main__":
    main()
