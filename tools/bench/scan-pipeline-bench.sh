#!/bin/sh
# Scan-pipeline benchmark: the main program's pipeline (scan driver, engine,
# result tree, queries; tools/scanpipe) on the NTFS image of
# ntfs-scan-bench.sh with FILES files, beside the engine alone (krtool scan)
# in the same run. Prints the time from the scan's start to scan-complete,
# the peak memory of each and the pipeline's bytes per item (its peak above
# its peak on an empty volume, over the items the engine reported), and the
# time of each query of the whole tree. The peak is taken twice: after the
# scan alone, and with the queries' whole-tree lists built as well.
# Goal: the pipeline's scan within twice the engine's own time (the tree adds
# less than the engine takes), under 1 KiB per item, every query within
# 100 ms.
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

measure krtool "$image" "$build/bin/krtool" scan "$image" >"$work/kr.txt"
items=$(grep -c '"op":\(1\|256\),' "$work/krtool.out" || true)
measure empty "$work/empty.img" "$build/bin/scanpipe" path 'C:\' >"$work/empty.txt"
measure scan "$image" "$build/bin/scanpipe" --no-queries path 'C:\' >"$work/scan.txt"
measure pipeline "$image" "$build/bin/scanpipe" --search 'file_0999' path 'C:\' >"$work/pipe.txt"

read -r _ kr_s kr_kib <"$work/kr.txt"
read -r _ empty_s empty_kib <"$work/empty.txt"
read -r _ scan_s scan_kib <"$work/scan.txt"
read -r _ pipe_s pipe_kib <"$work/pipe.txt"
complete_ms=$(sed -n 's/.*"state":5,.*"ms":\([0-9.]*\).*/\1/p' "$work/scan.out")
per_item() { echo $(( ($1 - empty_kib) * 1024 / (items > 0 ? items : 1) )); }
echo "files written: $files (a tenth deleted); items the engine reported: $items"
echo "engine alone (krtool scan): ${kr_s} s, peak ${kr_kib} KiB"
echo "pipeline: scan start to scan-complete ${complete_ms} ms; process ${scan_s} s, peak ${scan_kib} KiB"
echo "pipeline bytes per item: $(per_item "$scan_kib") after the scan, $(per_item "$pipe_kib") with a whole-tree list"
grep '"files"\|"query"' "$work/pipeline.out"
slowest=$(sed -n 's/.*"query":.*"ms":\([0-9.]*\).*/\1/p' "$work/pipeline.out" | sort -g | tail -n 1)
listed=$(sed -n 's/^{"files":\([0-9]*\),.*/\1/p' "$work/pipeline.out" | head -n 1)
ratio=$(python3 -c "print('%.2f' % ($complete_ms / 1000 / max($kr_s, 0.01)))")
python3 "$(dirname "$0")/bench_summary.py" scan-pipeline \
  "scan to complete ${complete_ms} ms, ${listed:-0} files, $(per_item "$scan_kib") bytes per item, slowest query ${slowest:-0} ms" \
  "krtool scan ${kr_s} s" "$ratio" "<= 2.0, <= 1024 bytes per item, queries <= 100 ms" "$ratio<=2" \
  "$(per_item "$scan_kib")<=1024" "${slowest:-0}<=100" "${listed:-0}>=1"
