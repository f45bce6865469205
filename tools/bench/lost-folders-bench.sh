#!/bin/sh
# Lost-folder benchmark: rebuilding folders from stray FAT directory sectors
# must stay linear in their number however deep they nest. Builds two raw
# images of N folder sectors (default 65536, 32 MiB): a ring, where each
# folder's "." is itself, its ".." the folder before it and its one
# subfolder entry the folder after it (one chain N deep once the ring is
# cut), and a balanced binary tree of the same count. Runs the engine
# (`krtool scan --raw --summary`) on each and prints wall time and peak
# memory, the ring beside the tree. --summary leaves out the line per
# record: a folder's full path is as long as its depth, so printing every
# path of a chain N deep grows with the square of N whatever the engine
# does, and would time the printing rather than the rebuilding.
# Goal: the ring within twice the tree's time and memory (medians of ROUNDS
# alternating rounds, default 3).
#   tools/bench/lost-folders-bench.sh [BUILD_DIR] [N]
set -eu
build=${1:-build}
count=${2:-65536}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" <<'PY'
import struct, sys
work, n = sys.argv[1], int(sys.argv[2])

def entry(name, cluster):
    # An 8.3 folder entry: name and extension, attribute 0x10, the cluster's
    # high and low halves, size 0.
    return name.ljust(11).encode() + b"\x10" + bytes(8) + struct.pack("<H", cluster >> 16) + bytes(4) \
        + struct.pack("<HI", cluster & 0xFFFF, 0)

def cluster(i):
    return i + 2

def write(path, parent_of, children_of):
    with open(path, "wb") as out:
        for i in range(n):
            parent = parent_of(i)
            sector = entry(".", cluster(i)) + entry("..", cluster(parent) if parent is not None else 0)
            for child in children_of(i):
                sector += entry("D%07X" % child, cluster(child))
            out.write(sector.ljust(512, b"\0"))

write(work + "/ring.img", lambda i: (i - 1) % n, lambda i: [(i + 1) % n])
write(work + "/tree.img", lambda i: (i - 1) // 2 if i else None,
      lambda i: [c for c in (2 * i + 1, 2 * i + 2) if c < n])
PY

echo "$count folder sectors, $((count / 2048)) MiB each image"
rounds=${ROUNDS:-3}
printf '%-38s %10s %12s  %s\n' "run" "seconds" "peak KiB" "totals"
: >"$work/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
  shapes="tree ring"
  [ $((i % 2)) -eq 1 ] && shapes="ring tree"  # each goes first in every other round
  for shape in $shapes; do
    python3 "$here/bench_summary.py" --time "$shape" "$work/$shape.out" "$build/bin/krtool" scan \
      "$work/$shape.img" --raw --summary >"$work/$shape.time"
    read -r _ s kib <"$work/$shape.time"
    printf '%-38s %10.3f %12s  %s\n' "krtool scan --raw --summary, $shape" "$s" "$kib" "$(tail -n 1 "$work/$shape.out")"
    echo "$shape $s" >>"$work/rounds.txt"
    echo "$shape-kib $kib" >>"$work/rounds.txt"
  done
  i=$((i + 1))
done
python3 "$here/bench_summary.py" --stats "$work/rounds.txt" tree ring tree-kib ring-kib >"$work/stats.txt"
tree_s=$(awk '$1 == "tree" { print $2 }' "$work/stats.txt")
ring_s=$(awk '$1 == "ring" { print $2 }' "$work/stats.txt")
tree_kib=$(awk '$1 == "tree-kib" { print $2 }' "$work/stats.txt")
ring_kib=$(awk '$1 == "ring-kib" { print $2 }' "$work/stats.txt")
# Times of a few hundredths of a second: at least 0.01 s each. The ratios
# are compared unrounded.
ring_t=$(python3 -c "print(max($ring_s, 0.01))")
tree_t=$(python3 -c "print(max($tree_s, 0.01))")
python3 "$here/bench_summary.py" lost-folders \
  "$(printf 'ring of %s: %.3f s, %s KiB (medians of %s)' "$count" "$ring_s" "$ring_kib" "$rounds")" \
  "$(printf 'tree of %s: %.3f s, %s KiB' "$count" "$tree_s" "$tree_kib")" "$ring_t/$tree_t" \
  "ring <= 2x the tree's time and memory" \
  "ring/tree time:$ring_t/$tree_t<=2" "ring/tree memory:$ring_kib/$tree_kib<=2"
