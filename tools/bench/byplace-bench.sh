#!/bin/sh
# Left-bar benchmark: the folder and category trees of the main program over
# the NTFS image of ntfs-bench-image.sh with FILES files in folders of 1000,
# on the headless desktop (vq_byplace_bench). Prints the UI-thread time of
# applying a scan's records to both trees, an update that finds nothing new,
# a rebuild with every folder expanded, checking and unchecking the volume
# root, and the bytes of a tree node. Goal: an update (both trees) within
# 50 ms, a root check within 500 ms. Run as root (ntfs-3g mounts the image).
#   tools/bench/byplace-bench.sh [BUILD_DIR] [FILES]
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
TMPDIR="$work/tmp" VQ_BENCH_IMAGE="$image" ./vq_byplace_bench --gtest_brief=1 >"$work/out.txt"
grep -E '^(update|rebuild|check|node)' "$work/out.txt"
python3 - "$work/out.txt" "$here" <<'PY'
import re, sys
sys.path.insert(0, sys.argv[2])
from bench_summary import Check, line  # noqa: E402
text = open(sys.argv[1]).read()
folders, folders_cpu, types, types_cpu, files = re.search(
    r"^update apply folders ([\d.]+) cpu ([\d.]+) types ([\d.]+) cpu ([\d.]+) files (\d+)", text, re.M).groups()
check = float(re.search(r"^check root ([\d.]+)", text, re.M).group(1))
update = float(folders) + float(types)
update_cpu = float(folders_cpu) + float(types_cpu)
print("per filed file: update %.2f us (CPU %.2f)" % (update * 1000 / max(int(files), 1),
                                                    update_cpu * 1000 / max(int(files), 1)))
print(line("byplace", "update %.1f ms (CPU %.1f; folders %s, types %s; %s files), root check %.1f ms" % (
    update, update_cpu, folders, types, files, check), None, None, "update <= 50 ms, root check <= 500 ms",
    [Check("update ms", update, "<=", 50), Check("root check ms", check, "<=", 500)]))
PY
