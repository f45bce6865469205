#!/bin/sh
# By-type view benchmark: the result view of the main program over the NTFS
# image of ntfs-bench-image.sh with FILES files (nine tenths of them .txt,
# one extension of the document category), on the headless desktop. Prints
# the milliseconds of a category click, opening the largest extension,
# select-all on it, a row check with that selection, a page of scrolling in
# each display, and both openings once more (vq_bytype_bench), then what
# the opening and select-all cost per row. Goal: every click within 100 ms,
# a page of scrolling within 16 ms. Run as root (ntfs-3g mounts the image).
#   tools/bench/bytype-bench.sh [BUILD_DIR] [FILES]
# IMAGE=path reuses an image built before (FILES is then not used).
set -eu
build=${1:-build}
files=${2:-100000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ntfs-bench-image.sh"
bench_work

bench_image "$files"
cd "$build/bin"
# The program's scratch folders go to the work folder, which goes with it.
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" VQ_BENCH_IMAGE="$image" ./vq_bytype_bench --gtest_brief=1 >"$work/out.txt"
grep -E '^(category|extension|selectall|rowcheck|scroll|reopen)' "$work/out.txt"
python3 - "$work/out.txt" "$here" <<'PY'
import re, sys
sys.path.insert(0, sys.argv[2])
from bench_summary import Check, every, line  # noqa: E402
text = open(sys.argv[1]).read()
opening, rows, opening_cpu = re.search(r"^extension ([\d.]+) rows (\d+) cpu ([\d.]+)", text, re.M).groups()
select, select_cpu = re.search(r"^selectall ([\d.]+) .*cpu ([\d.]+)", text, re.M).groups()
opening, select, rows = float(opening), float(select), int(rows)
# Every click the run makes, and each display's page of scrolling.
clicks = {"category": float(re.search(r"^category ([\d.]+)", text, re.M).group(1)), "extension": opening,
          "select-all": select, "row check": float(re.search(r"^rowcheck ([\d.]+)", text, re.M).group(1))}
category_again, extension_again = re.search(r"^reopen category ([\d.]+) extension ([\d.]+)", text, re.M).groups()
clicks.update({"category again": float(category_again), "extension again": float(extension_again)})
scrolls = {m.group(1): float(m.group(2)) for m in re.finditer(r"^scroll (\w+) ([\d.]+)", text, re.M)}
per_row = lambda ms: float(ms) * 1000 / max(rows, 1)
print("per row: opening %.2f us (CPU %.2f), select-all %.2f us (CPU %.2f), %d rows" % (
    per_row(opening), per_row(opening_cpu), per_row(select), per_row(select_cpu), rows))
slowest = max(clicks, key=clicks.get)
print(line("bytype", "largest extension (%d rows): open %.1f ms (CPU %s), select-all %.1f ms (CPU %s); slowest click "
           "%s %.1f ms; scrolling %s" % (rows, opening, opening_cpu, select, select_cpu, slowest, clicks[slowest],
                                         ", ".join("%s %.1f ms" % s for s in sorted(scrolls.items()))),
           None, None, "every click <= 100 ms, a page of scrolling <= 16 ms",
           [every("slowest click ms", clicks.values(), "<=", 100),
            every("slowest page of scrolling ms", scrolls.values(), "<=", 16),
            Check("displays scrolled", len(scrolls), ">=", 2)]))
PY
