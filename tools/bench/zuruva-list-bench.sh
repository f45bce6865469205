#!/bin/sh
# Virtual list benchmark: the time of a frame that scrolls one page and of a
# frame that jumps between the ends of a list 600 pixels high, and the peak
# memory of the process, for virtual lists of a thousand to twenty million
# rows beside ordinary list boxes that hold every row as an item (the
# anchor). The goal is under 16 ms a frame with memory that does not grow
# with the row count.
#
# Then the wheel on a private X server (Xvfb): 400 quick notches over a
# list of a million rows, the CPU time per notch and the frame times,
# beside a GTK 3 tree view of the same rows and height in the same run
# (python3-gi with GTK 3, from tools/install-deps.sh --bench). The goal is
# at most GTK's CPU per notch and every frame under 16 ms.
#
# Build a release tree first (-DVQ_TESTS=OFF serves).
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

wheel="$build/bin/zuruva_wheel_bench"
driver="$build/bin/zuruva_wheel_driver"
gtk="$(dirname "$0")/gtk-tree-wheel.py"
if ! command -v Xvfb > /dev/null || [ ! -x "$wheel" ] || [ ! -x "$driver" ]; then
  echo "wheel: skipped (needs Xvfb, $wheel and $driver)"
  exit 0
fi
tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$tmp/display" 2> /dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY

# Runs a target until it says "ready", turns the wheel over it, and prints
# its figures.
run_wheel() {
  "$@" > "$tmp/out" 2>&1 &
  target=$!
  for _ in $(seq 600); do
    grep -q '^ready' "$tmp/out" && break
    kill -0 "$target" 2> /dev/null || break
    sleep 0.1
  done
  "$driver" --at 200,300 --notches 400
  wait "$target" || true
  grep -v '^ready' "$tmp/out"
}

run_wheel "$wheel" --rows 1000000 --notches 400
if /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2> /dev/null; then
  run_wheel /usr/bin/python3 "$gtk" 1000000 400
else
  echo "gtk3: skipped (install python3-gi and GTK 3: tools/install-deps.sh --bench)"
fi
