#!/bin/sh
# Scan-pipeline benchmark: the main program's pipeline (scan driver, engine,
# result tree, queries; tools/scanpipe) on the NTFS image of
# ntfs-scan-bench.sh with FILES files, beside the engine alone (krtool scan)
# in the same run. Prints the time from the scan's start to scan-complete
# (for krtool its summary's seconds: neither counts the process's start),
# the peak memory of each and the pipeline's bytes per item (its peak above
# its peak on an empty volume, over the items the engine reported), and the
# time of each query of the whole tree. The peak is taken twice: after the
# scan alone, and with the queries' whole-tree lists built as well.
# Goal: the pipeline's scan within twice the engine's own time (the tree adds
# less than the engine takes), under 1 KiB per item, every query within
# 100 ms. The engine and the pipeline's scan are timed in ROUNDS alternating
# rounds (default 3); the verdict takes their medians.
# Run as root (ntfs-3g mounts the image): tools/install-deps.sh --bench first.
#   tools/bench/scan-pipeline-bench.sh [BUILD_DIR] [FILES]
# IMAGE=path reuses an image built before (FILES is then not used).
set -eu
build=${1:-build}
files=${2:-100000}
. "$(dirname "$0")/ntfs-bench-image.sh"
bench_work

measure() {  # LABEL IMAGE COMMAND...: runs with the image as drive C; "LABEL seconds peak_kib"
  label=$1
  device=$2
  shift 2
  VQ_DEVICE_MAP="C=$device" /usr/bin/time -f "$label %e %M" "$@" >"$work/$label.out" 2>"$work/time.txt" || true
  tail -n 1 "$work/time.txt"
}

bench_image "$files"
make_image "$work/empty.img" 64 0
cat "$image" >/dev/null  # from the page cache for both

# The engine alone and the pipeline's scan take turns; memory is taken from
# the last round of each.
rounds=${ROUNDS:-3}
: >"$work/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
  # Each goes first in every other round.
  [ $((i % 2)) -eq 0 ] && measure krtool "$image" "$build/bin/krtool" scan "$image" >"$work/kr.txt"
  measure scan "$image" "$build/bin/scanpipe" --no-queries path 'C:\' >"$work/scan.txt"
  [ $((i % 2)) -eq 1 ] && measure krtool "$image" "$build/bin/krtool" scan "$image" >"$work/kr.txt"
  echo "krtool $(sed -n 's/.*"seconds":\([0-9.e+-]*\).*/\1/p' "$work/krtool.out" | tail -n 1)" >>"$work/rounds.txt"
  echo "pipeline $(sed -n 's/.*"state":5,.*"ms":\([0-9.]*\).*/\1/p' "$work/scan.out")" >>"$work/rounds.txt"
  i=$((i + 1))
done
items=$(grep -c '"op":\(1\|256\),' "$work/krtool.out" || true)
measure empty "$work/empty.img" "$build/bin/scanpipe" path 'C:\' >"$work/empty.txt"
# A search that finds a hundred names in the quick run's 20 000 files as in
# the full run's 100 000.
measure pipeline "$image" "$build/bin/scanpipe" --search 'file_0199' path 'C:\' >"$work/pipe.txt"
python3 "$(dirname "$0")/bench_summary.py" --stats "$work/rounds.txt" krtool pipeline >"$work/stats.txt"
read -r _ kr_s kr_min <"$work/stats.txt"
sed -n 2p "$work/stats.txt" >"$work/stats2.txt"
read -r _ complete_ms complete_min <"$work/stats2.txt"

read -r _ _ kr_kib <"$work/kr.txt"
read -r _ empty_s empty_kib <"$work/empty.txt"
read -r _ scan_s scan_kib <"$work/scan.txt"
read -r _ pipe_s pipe_kib <"$work/pipe.txt"
per_item() { python3 -c "print(($1 - $empty_kib) * 1024 / max($items, 1))"; }
echo "files written: $files (a tenth deleted); items the engine reported: $items"
echo "engine alone (krtool scan, its scan start to end), $rounds rounds: median ${kr_s} s, min ${kr_min} s, peak ${kr_kib} KiB"
echo "pipeline: scan start to scan-complete, $rounds rounds: median ${complete_ms} ms, min ${complete_min} ms;" \
  "last process ${scan_s} s, peak ${scan_kib} KiB"
echo "pipeline bytes per item: $(per_item "$scan_kib") after the scan, $(per_item "$pipe_kib") with a whole-tree list"
grep '"files"\|"query"' "$work/pipeline.out"
slowest=$(sed -n 's/.*"query":.*"ms":\([0-9.]*\).*/\1/p' "$work/pipeline.out" | sort -g | tail -n 1)
listed=$(sed -n 's/^{"files":\([0-9]*\),.*/\1/p' "$work/pipeline.out" | head -n 1)
# Compared unrounded; no query printed is no pass.
ratio=$(python3 -c "print($complete_ms / 1000 / max($kr_s, 0.001))")
bytes_per_item=$(per_item "$scan_kib")
figure="scan to complete ${complete_ms} ms (median of $rounds, min ${complete_min}), ${listed:-0} files,"
figure="$figure $bytes_per_item bytes per item, slowest query ${slowest:-none} ms"
python3 "$(dirname "$0")/bench_summary.py" scan-pipeline "$figure" \
  "krtool scan ${kr_s} s (median, min ${kr_min})" "$ratio" "<= 2.0, <= 1024 bytes per item, queries <= 100 ms" \
  "median time ratio pipeline/krtool:$ratio<=2" "bytes per item:$bytes_per_item<=1024" \
  "slowest query ms:${slowest:-nan}<=100" "files listed:${listed:-0}>=1"
