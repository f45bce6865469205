#!/bin/sh
# Recovery benchmark: builds an NTFS image with FILES small files (a tenth of
# them deleted, 1000 to a folder: ntfs-bench-image.sh) and recovers its
# deleted tenth from a warm page cache, in ROUNDS alternating rounds
# (default 3): with `krtool recover --deleted-only` and through the main
# program's progress window (recovery_window_bench, keeping the structure).
# Like is compared with like: each side's recovery is timed from its first
# file written to its last, by the files' change times (krtool's events come
# in one piece when it exits: its output is buffered), leaving out krtool's
# scan and the window's opening, history and close, which are printed beside
# it with the processor time of the window's run.
#   goal: the window's files per second within 20% of krtool's (medians)
# Run as root (ntfs-3g mounts the image) on a Release build:
#   tools/bench/recovery-window-bench.sh [BUILD_DIR] [FILES]
# IMAGE=path reuses an image built before.
set -eu
build=${1:-build}
files=${2:-100000}

. "$(dirname "$0")/ntfs-bench-image.sh"
bench_work
mkdir -p "$work/kr" "$work/window" "$work/tmp"

bench_image "$files"
cat "$image" >/dev/null

count_files() { find "$1" -type f -name 'file_*.txt' | wc -l; }

# Seconds from the first recovered file's change time to the last one's.
span() {
  find "$1" -type f -name 'file_*.txt' -printf '%C@\n' | sort -g |
    awk 'NR == 1 { first = $1 } { last = $1 } END { printf "%.9f\n", NR ? last - first : 0 }'
}

kr_round() {
  start=$(date +%s.%N)
  "$build/bin/krtool" recover "$image" --out "$work/kr" --deleted-only >/dev/null ||
    echo "krtool recover did not end well in round $((i + 1))" >&2
  echo "krtool-whole $(echo "$(date +%s.%N) - $start" | bc)" >>"$work/rounds.txt"
  echo "krtool $(span "$work/kr")" >>"$work/rounds.txt"
}
window_round() {
  # Its scratch folders (a data home that lives as long as the process) go
  # to the work folder, which goes with it.
  line=$(TMPDIR="$work/tmp" "$build/bin/recovery_window_bench" "$image" "$work/window")
  echo "window $(span "$work/window")" >>"$work/rounds.txt"
  echo "window-whole $(echo "$line" | awk '{ print $4 }')" >>"$work/rounds.txt"
}
rounds=${ROUNDS:-3}
: >"$work/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
  rm -rf "$work/kr" "$work/window"
  mkdir -p "$work/kr" "$work/window"
  # Each goes first in every other round.
  if [ $((i % 2)) -eq 0 ]; then
    kr_round
    window_round
  else
    window_round
    kr_round
  fi
  i=$((i + 1))
done
kr_n=$(count_files "$work/kr")
win_n=$(echo "$line" | awk '{ print $2 }')
win_written=$(count_files "$work/window")
python3 "$(dirname "$0")/bench_summary.py" --stats "$work/rounds.txt" krtool window krtool-whole window-whole \
  >"$work/stats.txt"
kr_s=$(awk '$1 == "krtool" { print $2 }' "$work/stats.txt")
kr_min=$(awk '$1 == "krtool" { print $3 }' "$work/stats.txt")
win_s=$(awk '$1 == "window" { print $2 }' "$work/stats.txt")
win_min=$(awk '$1 == "window" { print $3 }' "$work/stats.txt")
kr_all=$(awk '$1 == "krtool-whole" { print $2 }' "$work/stats.txt")
win_all=$(awk '$1 == "window-whole" { print $2 }' "$work/stats.txt")
# A span from the first file to the last holds one file fewer than the count.
rate() { python3 -c "print(max($1 - 1, 1) / max($2, 0.001))"; }

printf '%-34s %8s %10s %10s\n' "$rounds rounds, medians" files seconds "files/s"
kr_rate=$(rate "$kr_n" "$kr_s")
win_rate=$(rate "$win_n" "$win_s")
printf '%-34s %8s %10.3f %10.1f\n' "krtool recover, first to last file" "$kr_n" "$kr_s" "$kr_rate"
printf '%-34s %8s %10.3f %10.1f\n' "window, first to last file" "$win_n" "$win_s" "$win_rate"
printf '%-34s %8s %10.3f\n' "krtool scan and recovery, whole" "$kr_n" "$kr_all"
printf '%-34s %8s %10.3f\n' "window, opening to close" "$win_n" "$win_all"
echo "minimums (s): krtool ${kr_min}, window ${win_min}"
echo "window files written: $win_written"
echo "last window round, phases (s): $(echo "$line" | awk '{ print "open", $8, "recovery", $10, "history and close", $12 }')"
echo "last window round, processor (s): $(echo "$line" | awk '{ print "whole run", $14, "UI", $16, "RECV", $18 }')"
echo "window / krtool (files/s): $(python3 -c "print($win_rate / $kr_rate)")"
# The rates and their ratio are compared unrounded.
python3 "$(dirname "$0")/bench_summary.py" recovery-window \
  "progress window $(printf '%.1f' "$win_rate") files/s ($win_n files, median of $rounds)" \
  "krtool recover $(printf '%.1f' "$kr_rate") files/s" "$win_rate/$kr_rate" ">= 0.80" \
  "files/s window/krtool:$win_rate/$kr_rate>=0.8" "files the window wrote against krtool's:$win_written>=$kr_n"
