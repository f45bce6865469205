#!/bin/sh
# Virtual list benchmark: the time of a frame that scrolls one page and of a
# frame that jumps between the ends of a list 600 pixels high, and the peak
# memory of the process, for virtual lists of a thousand to twenty million
# rows beside ordinary list boxes that hold every row as an item (the
# anchor). The goal is every frame under 16 ms (judged on the slowest) with
# memory that does not grow with the row count (a tenth more at most).
#
# Then the wheel on a private X server (Xvfb): 400 quick notches over a
# list of a million rows, the CPU time per notch and the frame times,
# beside a GTK 3 tree view of the same rows and height (python3-gi with
# GTK 3, from tools/install-deps.sh --bench), the two taking turns in
# ROUNDS rounds (default 3). The goal is at most GTK's CPU per notch (the
# medians of the rounds, minimums beside them) and every frame of every
# round under 16 ms (judged on the worst of them all).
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
  "$bench" --rows "$rows" --plain --frames "$frames" | tee -a "$lists"
done
# The lists: every frame of the virtual lists (page and jump, the slowest
# judged; the mean of the slowest kind beside it), and their peak memory at
# the most rows over that at the least (the list boxes beside them). The
# wheel: the medians of the rounds' CPU, and every frame of every round.
summarise() {  # WHEEL_OUTPUT
  python3 - "$lists" "$1" "$here" <<'PY'
import re, sys
sys.path.insert(0, sys.argv[3])
from bench_summary import Check, every, line, stats  # noqa: E402
figures = lambda path, kind: [dict(re.findall(r"(\w+)=([\d.]+)", l)) for l in open(path) if l.split()[:1] == [kind]]
by_rows = lambda ls: sorted(ls, key=lambda l: int(l["rows"]))
lists, plain = by_rows(figures(sys.argv[1], "virtual")), by_rows(figures(sys.argv[1], "plain"))
slowest = lambda l: max(float(l["page_mean_ms"]), float(l["jump_mean_ms"]))
frames_max = lambda ls: [float(l[kind]) for l in ls for kind in ("page_max_ms", "jump_max_ms")]
growth = lambda ls: float(ls[-1]["peak_rss_kib"]) / float(ls[0]["peak_rss_kib"])
grown = growth(lists)
# Memory that does not grow with the rows: a tenth more at most, for the
# allocator's own moods.
checks = [every("list frame ms", frames_max(lists), "<", 16), Check("list memory growth", grown, "<=", 1.1)]
figure = "list frames %.3f ms at most (mean of the slowest kind %.3f), memory x%.2f from %s to %s rows" % (
    checks[0].value, max(map(slowest, lists)), grown, lists[0]["rows"], lists[-1]["rows"])
anchor = "list boxes %.3f ms at most (mean %.3f), memory x%.2f from %s to %s rows" % (
    max(frames_max(plain)), max(map(slowest, plain)), growth(plain), plain[0]["rows"], plain[-1]["rows"])
goal = "every frame < 16 ms, memory <= x1.1 with the rows"
wheel = {"zuruva": figures(sys.argv[2], "zuruva"), "gtk3": figures(sys.argv[2], "gtk3")}
if wheel["zuruva"] and wheel["gtk3"]:
    cpu = {who: stats([float(r["cpu_ms_per_notch"]) for r in runs]) for who, runs in wheel.items()}
    frame_max = [float(r["frame_max_ms"]) for r in wheel["zuruva"]]
    timed_out = sum("timed out" in l for l in open(sys.argv[2]) if l.startswith("zuruva"))
    ours, gtk = cpu["zuruva"][0], cpu["gtk3"][0]
    checks += [Check("wheel CPU ms a notch (median) against GTK's", ours, "<=", gtk),
               every("wheel frame ms (all rounds)", frame_max, "<", 16),
               Check("wheel rounds timed out", timed_out, "<=", 0)]
    print(line("zuruva-list", "%s; wheel %.3f ms CPU a notch (min %.3f), slowest frame %.3f ms of %d rounds%s" % (
        figure, ours, cpu["zuruva"][1], checks[-2].value, len(frame_max),
        ", %d timed out" % timed_out if timed_out else ""),
               "%s; GTK 3 tree view %.3f ms CPU a notch (min %.3f)" % (anchor, gtk, cpu["gtk3"][1]), ours / gtk,
               goal + ", wheel <= GTK's CPU (medians), every wheel frame < 16 ms", checks))
else:
    print(line("zuruva-list", figure + "; wheel not run", anchor, None, goal, checks))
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

rounds=${ROUNDS:-3}
gtk_ok=""
if /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2> /dev/null; then
  gtk_ok=1
else
  echo "gtk3: skipped (install python3-gi and GTK 3: tools/install-deps.sh --bench)"
fi
: > "$tmp/wheel"
i=0
while [ "$i" -lt "$rounds" ]; do
  # Each goes first in every other round.
  order="zuruva gtk3"
  [ $((i % 2)) -eq 1 ] && order="gtk3 zuruva"
  for who in $order; do
    if [ "$who" = zuruva ]; then
      run_wheel "$wheel" --rows 1000000 --notches 400
    elif [ -n "$gtk_ok" ]; then
      run_wheel /usr/bin/python3 "$gtk" 1000000 400
    fi
  done | tee -a "$tmp/wheel"
  i=$((i + 1))
done
summarise "$tmp/wheel"
