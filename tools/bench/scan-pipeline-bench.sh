#!/bin/sh
# Scan-pipeline benchmark: the main program's pipeline (scan driver, engine,
# result tree, queries; tools/scanpipe) on the NTFS image of
# ntfs-scan-bench.sh with FILES files, beside the engine alone (krtool scan)
# in the same run. Prints the time from the scan's start to scan-complete,
# the peak memory of each and the pipeline's bytes per item (its peak above
# its peak on an empty volume, over the items the engine reported), and the
# time of each query of the whole tree. The peak is taken twice: after the
# scan alone, and with the queries' whole-tree lists built as well.
# Run as root (ntfs-3g mounts the image): tools/install-deps.sh --bench first.
#   tools/bench/scan-pipeline-bench.sh [BUILD_DIR] [FILES]
set -eu
build=${1:-build}
files=${2:-100000}
work=$(mktemp -d)
mnt="$work/mnt"
mkdir -p "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/ntfs-bench-image.sh"

measure() {  # LABEL IMAGE COMMAND...: runs with the image as drive C; "LABEL seconds peak_kib"
  label=$1
  image=$2
  shift 2
  VQ_DEVICE_MAP="C=$image" /usr/bin/time -f "$label %e %M" "$@" >"$work/$label.out" 2>"$work/time.txt" || true
  tail -n 1 "$work/time.txt"
}

echo "building an image with $files files..." >&2
make_image "$work/big.img" $((files / 100 + 256)) "$files"
make_image "$work/empty.img" 64 0
cat "$work/big.img" >/dev/null  # from the page cache for both

measure krtool "$work/big.img" "$build/bin/krtool" scan "$work/big.img" >"$work/kr.txt"
items=$(grep -c '"op":\(1\|256\),' "$work/krtool.out" || true)
measure empty "$work/empty.img" "$build/bin/scanpipe" path 'C:\' >"$work/empty.txt"
measure scan "$work/big.img" "$build/bin/scanpipe" --no-queries path 'C:\' >"$work/scan.txt"
measure pipeline "$work/big.img" "$build/bin/scanpipe" --search 'file_0999' path 'C:\' >"$work/pipe.txt"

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
