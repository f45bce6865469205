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
#   tools/bench/zuruva-list-bench.sh [BUILD_DIR] [FRAMES] [LARGEST_ROWS]
set -eu
build=${1:-build}
frames=${2:-200}
largest=${3:-20000000}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bin/zuruva_list_bench"
[ -x "$bench" ] || { echo "no $bench: build the release tree first" >&2; exit 1; }
lists=$(mktemp)
for rows in 1000 1000000 "$largest"; do
  "$bench" --rows "$rows" --frames "$frames" | tee -a "$lists"
done
for rows in 1000 10000 50000; do
  "$bench" --rows "$rows" --plain --frames "$frames"
done
# The mean frame of the virtual lists' slowest kind (a page or a jump), and
# their memory from the least rows to the most.
summarise() {  # WHEEL_OUTPUT
  python3 - "$lists" "$1" "$here" <<'PY'
import re, sys
sys.path.insert(0, sys.argv[3])
from bench_summary import line  # noqa: E402
lists = [dict(re.findall(r"(\w+)=([\d.]+)", l)) for l in open(sys.argv[1]) if l.startswith("virtual")]
frame = max(max(float(l["page_mean_ms"]), float(l["jump_mean_ms"])) for l in lists)
growth = float(lists[-1]["peak_rss_kib"]) / float(lists[0]["peak_rss_kib"])
wheel = {l.split()[0]: dict(re.findall(r"(\w+)=([\d.]+)", l)) for l in open(sys.argv[2]) if "cpu_ms_per_notch" in l}
figure = "list frames %.1f ms (mean of the slowest kind), memory x%.2f from %s to %s rows" % (frame, growth, lists[0]["rows"],
                                                                          lists[-1]["rows"])
if "zuruva" in wheel and "gtk3" in wheel:
    ours, gtk = float(wheel["zuruva"]["cpu_ms_per_notch"]), float(wheel["gtk3"]["cpu_ms_per_notch"])
    wheel_frame = float(wheel["zuruva"]["frame_max_ms"])
    print(line("zuruva-list", "%s; wheel %.3f ms CPU a notch, slowest wheel frame %.1f ms" % (figure, ours, wheel_frame),
               "GTK 3 tree view %.3f ms CPU a notch" % gtk, "%.2f" % (ours / gtk),
               "wheel <= GTK's CPU, every frame < 16 ms", ours <= gtk and max(frame, wheel_frame) < 16))
else:
    print(line("zuruva-list", figure + "; wheel not run", None, None, "every frame < 16 ms", frame < 16))
PY
}

wheel="$build/bin/zuruva_wheel_bench"
driver="$build/bin/zuruva_wheel_driver"
gtk="$(dirname "$0")/gtk-tree-wheel.py"
if ! command -v Xvfb > /dev/null || [ ! -x "$wheel" ] || [ ! -x "$driver" ]; then
  echo "wheel: skipped (needs Xvfb, $wheel and $driver)"
  summarise /dev/null
  rm -f "$lists"
  exit 0
fi
tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$tmp" "$lists"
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

run_wheel "$wheel" --rows 1000000 --notches 400 | tee "$tmp/wheel"
if /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2> /dev/null; then
  run_wheel /usr/bin/python3 "$gtk" 1000000 400 | tee -a "$tmp/wheel"
else
  echo "gtk3: skipped (install python3-gi and GTK 3: tools/install-deps.sh --bench)"
fi
summarise "$tmp/wheel"
