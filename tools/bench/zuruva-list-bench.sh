#!/bin/sh
# Virtual list benchmark: the time of a frame that scrolls one page and of a
# frame that jumps between the ends of a list 600 pixels high, and the peak
# memory of the process, for virtual lists of a thousand to twenty million
# rows beside ordinary list boxes that hold every row as an item (the
# anchor). The goal is under 16 ms a frame with memory that does not grow
# with the row count. Build a release tree first (-DVQ_TESTS=OFF serves).
#   tools/bench/zuruva-list-bench.sh [BUILD_DIR] [FRAMES]
set -eu
build=${1:-build}
frames=${2:-200}
bench="$build/bin/zuruva_list_bench"
[ -x "$bench" ] || { echo "no $bench: build the release tree first" >&2; exit 1; }
for rows in 1000 1000000 20000000; do
  "$bench" --rows "$rows" --frames "$frames"
done
for rows in 1000 10000 50000; do
  "$bench" --rows "$rows" --plain --frames "$frames"
done
