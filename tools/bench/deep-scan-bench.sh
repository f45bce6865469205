#!/bin/sh
# Deep-scan benchmark on a camera card as users meet it. A FAT32 card image
# of SIZE MiB (default 256) is filled in folders with the files a card
# holds (Exif photos, MP3s without tags, FLAC, MKV, PDFs, docx and xlsx
# documents, ZIP archives), a third of them is deleted, the card is
# quick-formatted, and new files are written to it, overwriting part of the
# old ones. Then `krtool recover --raw` and PhotoRec (testdisk, with its
# default options) each recover the whole image, and the script prints, for
# every file ever written to the card:
#   - how many each gets back byte-identical, and how many krtool gets back
#     whole (byte-identical, or a carved file that starts with the whole
#     original; a ZIP package counts only byte-identical);
#   - the files PhotoRec gets back byte-identical that krtool does not get
#     back whole, and the packages each gets back byte-identical;
#   - output bytes over original bytes, for krtool, for krtool's carved
#     files alone, and for PhotoRec;
#   - the median and least wall time and the peak memory of `krtool scan
#     --raw`, `krtool recover --raw`, PhotoRec and a plain `cat`, the read
#     limit, each run in turn RUNS times.
# Goal: `krtool recover --raw` in at most 0.3 of PhotoRec's time (medians),
# with a peak of at most 100 MiB.
# Last, false starts: an image of random 4 KiB blocks taken from inside the
# files (never a file's first block) is deep-scanned, and the blocks in
# which a carved file starts are counted; BEFORE=DIR does the same with the
# krtool of another build (DIR/bin/krtool) to compare.
# POOL=DIR takes the files of an earlier run (its work folder's pool, kept
# with KEEP=1) instead of making them again.
# tools/install-deps.sh --bench first.
#   tools/bench/deep-scan-bench.sh [BUILD_DIR] [SIZE_MIB]
set -eu
build=${1:-build}
size_mib=${2:-256}
krtool="$build/bin/krtool"
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work folder: $work" >&2
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

if [ -n "${POOL:-}" ]; then
  cp -r "$POOL" "$work/pool"
else
  echo "making the files..." >&2
  python3 "$(dirname "$0")/deep_bench_files.py" "$work/pool" "$size_mib"
fi

echo "writing, deleting, formatting and writing again..." >&2
card="$work/card.img"
truncate -s "${size_mib}M" "$card"
mkfs.fat -F 32 -n CARD "$card" >/dev/null
python3 - "$work/pool" "$card" "$work/written.tsv" <<'PY'
import os, random, subprocess, sys
pool, card, written = sys.argv[1:4]
rng = random.Random(43)
made = set()

def mtools(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)

def copy(path, folder, rows, state):
    for depth in range(1, folder.count("/") + 2):
        sub = "/".join(folder.split("/")[:depth])
        if sub not in made:
            mtools("mmd", "-i", card, "::/" + sub)
            made.add(sub)
    target = "::/%s/%s" % (folder, os.path.basename(path))
    mtools("mcopy", "-i", card, path, target)
    rows.append([path, target, state])

folders = {"jpg": "DCIM/100CAMRA", "mp3": "Music/Album", "flac": "Music/Lossless", "mkv": "Videos",
           "pdf": "Documents/Papers", "docx": "Documents/Letters", "xlsx": "Documents/Sheets", "zip": "Archives"}
old = sorted(p for p in os.listdir(os.path.join(pool, "old")))
new = sorted(p for p in os.listdir(os.path.join(pool, "new")))
rows = []
for name in old:
    copy(os.path.join(pool, "old", name), folders[name.rsplit(".", 1)[1].lower()], rows, "kept")
# A third deleted before the format.
for row in rng.sample(rows, len(rows) // 3):
    mtools("mdel", "-i", card, row[1])
    row[2] = "deleted"
subprocess.run(["mkfs.fat", "-F", "32", "-n", "CARD", card], check=True, stdout=subprocess.DEVNULL)
made.clear()
for name in new:
    copy(os.path.join(pool, "new", name), folders[name.rsplit(".", 1)[1].lower()], rows, "new")
with open(written, "w") as f:
    for path, target, state in rows:
        f.write("%s\t%s\t%s\n" % (path, target, state))
PY

measure() {  # LABEL COMMAND...: prints "LABEL seconds peak_kib"
  label=$1
  shift
  python3 "$(dirname "$0")/bench_summary.py" --time "$label" /dev/null "$@"
}

# Everything reads from the page cache. The tools run in turn, RUNS times
# (default 3); the median of each is printed.
cat "$card" >/dev/null
runs=${RUNS:-3}
: >"$work/times.txt"
i=0
while [ "$i" -lt "$runs" ]; do
  measure "cat" sh -c "cat '$card' >/dev/null" >>"$work/times.txt"
  measure "krtool-scan" "$krtool" scan "$card" --raw >>"$work/times.txt"
  rm -rf "$work/krtool"
  measure "krtool-recover" "$krtool" recover "$card" --raw --out "$work/krtool" >>"$work/times.txt"
  rm -rf "$work/photorec"
  mkdir -p "$work/photorec"
  # PhotoRec over the whole image with its default options; it writes its
  # log into the folder it runs in.
  measure "photorec" sh -c "cd '$work' && photorec /log /d '$work/photorec/recup' /cmd '$card' \
    partition_none,search" >>"$work/times.txt"
  i=$((i + 1))
done

python3 - "$work/times.txt" "$(dirname "$0")" >"$work/medians.txt" <<'PY'
import collections, statistics, sys
sys.path.insert(0, sys.argv[2])
from bench_summary import Check, line as summary_line  # noqa: E402
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    tool, seconds, kib = line.split()
    runs[tool].append((float(seconds), int(kib)))
# Printed to the hundredth; the verdict below compares them as measured.
base = statistics.median(s for s, _ in runs["cat"])
print("tool median_seconds min_seconds peak_kib ratio_to_cat runs")
for tool in ("cat", "krtool-scan", "krtool-recover", "photorec"):
    seconds = statistics.median(s for s, _ in runs[tool])
    print(tool, "%.2f" % seconds, "%.2f" % min(s for s, _ in runs[tool]), max(k for _, k in runs[tool]),
          "%.2f" % (seconds / base),
          " ".join("%.2f" % s for s, _ in runs[tool]))
median = lambda tool: statistics.median(s for s, _ in runs[tool])
peak = max(k for _, k in runs["krtool-recover"])
ratio = median("krtool-recover") / median("photorec")
print(summary_line("deep-scan", "krtool recover --raw %.3f s, %d KiB" % (median("krtool-recover"), peak),
           "PhotoRec %.3f s, %d KiB" % (median("photorec"), max(k for _, k in runs["photorec"])), ratio,
           "<= 0.3 of PhotoRec's time, peak <= 100 MiB",
           [Check("median time ratio krtool/PhotoRec", ratio, "<=", 0.3),
            Check("krtool peak KiB", peak, "<=", 100 * 1024)]))
PY
grep -v '^summary ' "$work/medians.txt"
echo
python3 "$(dirname "$0")/deep_bench_score.py" "$work/written.tsv" "$work/krtool" "$work/photorec"

echo >&2
echo "false starts..." >&2
python3 - "$work/pool" "$work/blocks.img" <<'PY'
import os, random, sys
pool, image = sys.argv[1:3]
rng = random.Random(44)
files = [os.path.join(d, n) for d, _, names in os.walk(pool) for n in names]
files = [f for f in files if os.path.getsize(f) >= 2 * 4096]
with open(image, "wb") as out:
    for _ in range(20000):
        path = rng.choice(files)
        block = rng.randrange(1, os.path.getsize(path) // 4096)
        with open(path, "rb") as f:
            f.seek(block * 4096)
            out.write(f.read(4096))
PY
false_starts() {  # KRTOOL: blocks of the image in which a carved file starts
  "$1" scan "$work/blocks.img" --raw | python3 -c '
import json, sys
blocks = set()
for line in sys.stdin:
    record = json.loads(line)
    if record.get("op") == 512:
        blocks.add(int(record["name"].split(".")[0], 16) // 4096)
print(len(blocks))'
}
echo "random 4 KiB blocks from inside the files: 20000"
echo "blocks where a carved file starts: $(false_starts "$krtool")"
if [ -n "${BEFORE:-}" ]; then
  echo "the same with $BEFORE: $(false_starts "$BEFORE/bin/krtool")"
fi
grep '^summary ' "$work/medians.txt"
