#!/bin/sh
# NTFS quick-scan benchmark: builds an NTFS image with FILES files (a tenth of
# them deleted, 1000 to a folder) and runs `krtool scan` and The Sleuth Kit's
# `fls -r -p` on it alternately, ROUNDS times each, from a warm page cache.
# Prints each round, then the median wall time and peak memory of both tools,
# the median of the rounds' time ratios (so that a busy machine cannot flip
# the verdict), and what krtool's records keep: the heap they hold after the
# scan (its summary's kept_bytes) and per reported item.
#   goal: median ratio <= 0.6, and krtool's peak <= fls's peak + kept bytes
# Run as root (ntfs-3g mounts the image): tools/install-deps.sh --bench first.
#   tools/bench/ntfs-scan-bench.sh [BUILD_DIR] [FILES] [ROUNDS] [CLUSTER_BYTES]
# IMAGE=path reuses an image built before (FILES and CLUSTER_BYTES are then
# only reported).
set -eu
build=${1:-build}
files=${2:-100000}
rounds=${3:-7}
cluster=${4:-4096}
krtool="$build/bin/krtool"

. "$(dirname "$0")/ntfs-bench-image.sh"
bench_work

bench_image "$files"

cat "$image" >/dev/null  # warm: both tools read from memory
python3 - "$krtool" "$image" "$rounds" "$files" "$cluster" "$(dirname "$0")" <<'PY'
import re, statistics, sys, tempfile

krtool, image, rounds, files, cluster = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
sys.path.insert(0, sys.argv[6])
from bench_summary import Check, exact, line, timed  # noqa: E402

def run(command):
    """Wall seconds, peak KiB and the output of one run."""
    with tempfile.TemporaryFile() as out:
        seconds, peak = timed(command, out)
        out.seek(0)
        return seconds, peak, out.read().decode("utf-8", "replace")

rows = []
for r in range(rounds):
    # Alternate which tool goes first, so neither always meets a cooler cache.
    order = [("kr", [krtool, "scan", image]), ("fls", ["fls", "-r", "-p", image])]
    if r % 2:
        order.reverse()
    got = {name: run(command) for name, command in order}
    rows.append(got)
    print("round %d: krtool %.3f s %d KiB, fls %.3f s %d KiB" % (r + 1, got["kr"][0], got["kr"][1], got["fls"][0],
                                                                 got["fls"][1]), file=sys.stderr)

kr_out, fls_out = rows[-1]["kr"][2], rows[-1]["fls"][2]
items = len(re.findall(r'"op":(?:1|256),', kr_out))
kept = int((re.findall(r'"kept_bytes":(\d+)', kr_out) or ["0"])[-1])
median = lambda name, i: statistics.median(row[name][i] for row in rows)
least = lambda name: min(row[name][0] for row in rows)
# Judged as measured: a ratio of 0.6049 misses 0.60.
ratio = statistics.median(row["kr"][0] / row["fls"][0] for row in rows)
checks = [Check("median time ratio krtool/fls", ratio, "<=", 0.6),
          Check("krtool peak KiB less records kept against fls's", median("kr", 1) - kept / 1024, "<=",
                median("fls", 1))]
print("files written: %s (a tenth deleted), %s-byte clusters, %d rounds" % (files, cluster, rounds))
print("krtool scan: median %.3f s, min %.3f s, peak %d KiB, items reported: %d" % (
    median("kr", 0), least("kr"), median("kr", 1), items))
print("fls -r -p:   median %.3f s, min %.3f s, peak %d KiB, lines: %d" % (
    median("fls", 0), least("fls"), median("fls", 1), fls_out.count("\n")))
print("median time ratio krtool/fls: %s (goal <= 0.60)" % exact(ratio))
print("records kept: %d KiB, %d bytes per item" % (kept // 1024, kept // max(items, 1)))
print("krtool peak - records kept: %s KiB against fls's peak %s KiB (goal: not above)" %
      (exact(checks[1].value), exact(checks[1].limit)))
print(line("ntfs-scan", "krtool scan %.3f s (median of %d, min %.3f), %d KiB (%d KiB records kept)" % (
    median("kr", 0), rounds, least("kr"), median("kr", 1), kept // 1024),
           "fls -r -p %.3f s (min %.3f), %d KiB" % (median("fls", 0), least("fls"), median("fls", 1)), ratio,
           "time <= 0.60, peak <= fls + records kept", checks))
PY
