#!/bin/sh
# Recovery benchmark: builds an NTFS image with FILES small files (a tenth of
# them deleted, 1000 to a folder: ntfs-bench-image.sh) and recovers its
# deleted tenth twice from a warm page cache: with `krtool recover
# --deleted-only` and through the main program's progress window
# (recovery_window_bench, keeping the structure). Prints both side by side,
# krtool's recovery without its scan (the window's run starts after one),
# with the processor time the window's run took.
#   goal: the window's files per second within 20% of krtool's
# Run as root (ntfs-3g mounts the image) on a Release build:
#   tools/bench/recovery-window-bench.sh [BUILD_DIR] [FILES]
# IMAGE=path reuses an image built before.
set -eu
build=${1:-build}
files=${2:-100000}

. "$(dirname "$0")/ntfs-bench-image.sh"
bench_work
mkdir -p "$work/kr" "$work/window"

bench_image "$files"
cat "$image" >/dev/null

count_files() { find "$1" -type f -name 'file_*.txt' | wc -l; }

# krtool scans before it recovers, while the window's run starts on a
# finished scan: its recovery is timed from its first file's begin event
# (8) to its end, the whole run beside it.
start=$(date +%s.%N)
kr_s=$("$build/bin/krtool" recover "$image" --out "$work/kr" --deleted-only | python3 -c '
import sys, time
first = None
for line in sys.stdin:
    if first is None and line.startswith("{\"event\":8,"):
        first = time.monotonic()
print("%.3f" % (time.monotonic() - first if first is not None else 0))
')
kr_all=$(echo "$(date +%s.%N) - $start" | bc)
kr_n=$(count_files "$work/kr")

line=$("$build/bin/recovery_window_bench" "$image" "$work/window")
win_n=$(echo "$line" | awk '{ print $2 }')
win_s=$(echo "$line" | awk '{ print $4 }')
win_written=$(count_files "$work/window")

printf '%-22s %8s %8s %10s\n' "" files seconds "files/s"
printf '%-22s %8s %8.3f %10.1f\n' "krtool scan+recover" "$kr_n" "$kr_all" "$(echo "$kr_n / $kr_all" | bc -l)"
printf '%-22s %8s %8.3f %10.1f\n' "krtool recover" "$kr_n" "$kr_s" "$(echo "$kr_n / $kr_s" | bc -l)"
printf '%-22s %8s %8.3f %10.1f\n' "progress window" "$win_n" "$win_s" "$(echo "$win_n / $win_s" | bc -l)"
echo "window files written: $win_written"
echo "window phases (s): $(echo "$line" | awk '{ print "open", $8, "recovery", $10, "history and close", $12 }')"
echo "window processor (s): $(echo "$line" | awk '{ print "whole run", $14, "UI", $16, "RECV", $18 }')"
ratio=$(printf '%.2f' "$(echo "($win_n / $win_s) / ($kr_n / $kr_s)" | bc -l)")
echo "window / krtool (files/s): $ratio"
python3 "$(dirname "$0")/bench_summary.py" recovery-window \
  "progress window $(echo "$win_n / $win_s" | bc) files/s ($win_n files)" \
  "krtool recover $(echo "$kr_n / $kr_s" | bc) files/s" "$ratio" ">= 0.80" "$ratio>=0.8"
