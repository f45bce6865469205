#!/bin/sh
# Deep-scan benchmark: builds a raw image of SIZE MiB (default 1024) holding a
# few hundred files of common kinds at random sector-aligned places in
# otherwise unallocated space (zeros, and stretches of old random data), then
# compares in one run the wall time and peak memory of `krtool scan --raw`,
# PhotoRec (testdisk, run with /cmd) and a plain `cat IMAGE > /dev/null`, the
# read limit. For each kind it counts the placed files that each tool's
# recovery names by their offset and whose first bytes equal the file.
# Then it copies the same files, under names of their own in nested folders,
# onto a FAT32 image of the same size, zeroes its boot sectors and FATs, and
# counts how many files each of `krtool recover --raw` and PhotoRec gives
# back under their original names with byte-identical content (and, beside
# it, with identical content under any name).
# tools/install-deps.sh --bench --fixtures first.
#   tools/bench/deep-scan-bench.sh [BUILD_DIR] [SIZE_MIB]
set -eu
build=${1:-build}
size_mib=${2:-1024}
krtool="$build/bin/krtool"
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work folder: $work" >&2
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

echo "making the files..." >&2
pool="$work/pool"
mkdir -p "$pool"
(
  cd "$pool"
  tar -xJf "$root/tools/fixtures/deep/samples.tar.xz"
  for i in 1 2 3 4 5 6; do
    convert -size 640x480 "plasma:" -quality 85 "photo$i.jpg"
    convert -size 320x240 "plasma:" "picture$i.png"
    convert -size 200x150 "plasma:" -colors 64 "anim$i.gif"
    convert -size 256x192 "plasma:" "scan$i.bmp"
    sox -n -r 44100 -c 2 "tone$i.wav" synth "$i" pinknoise vol 0.3
    lame --quiet --add-id3v2 --tt "Track $i" "tone$i.wav" "song$i.mp3"
    ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc=size=320x240:rate=25:duration=$i" \
      -pix_fmt yuv420p "clip$i.mp4"
    head -c $((i * 40000)) /dev/urandom | base64 > "notes$i.txt"
    zip -q -X "archive$i.zip" "notes$i.txt"
    gs -q -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="paper$i.pdf" -c \
      "/Helvetica findfont 20 scalefont setfont $i { 72 700 moveto (Page of paper $i) show showpage } repeat"
  done
)

echo "building the image..." >&2
python3 - "$pool" "$work/disk.img" "$size_mib" "$work/placed.tsv" <<'PY'
import os, random, sys
pool, image, size_mib, placed = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
kinds = {"jpg": "photo", "png": "picture", "gif": "anim", "bmp": "scan", "wav": "tone", "mp3": "song",
         "mp4": "clip", "zip": "archive", "pdf": "paper"}
files = [(k, os.path.join(pool, f"{stem}{i}.{k}")) for k, stem in kinds.items() for i in range(1, 7)]
files += [("docx", os.path.join(pool, "samples", "letter.docx")), ("xlsx", os.path.join(pool, "samples", "sheet.xlsx"))]
rng = random.Random(14)
size = size_mib << 20
count = 300
slot = size // count // 4096 * 4096
with open(image, "wb") as out, open(placed, "w") as rows:
    out.truncate(size)
    for n in range(count):
        kind, path = files[n % len(files)]
        data = open(path, "rb").read()
        start = n * slot
        # Old data of deleted files before this one, then the file on a
        # sector boundary.
        junk = rng.randrange(0, 64) * 4096
        out.seek(start)
        out.write(rng.randbytes(junk))
        at = start + junk + rng.randrange(0, 16) * 512
        out.seek(at)
        out.write(data)
        rows.write(f"{at}\t{kind}\t{path}\n")
PY

measure() {  # LABEL COMMAND...: prints "LABEL seconds peak_kib"
  label=$1
  shift
  /usr/bin/time -f "$label %e %M" "$@" >"$work/out.txt" 2>"$work/time.txt" || true
  tail -n 1 "$work/time.txt"
}

# Everything reads from the page cache. The three run in turn, RUNS times
# (default 5); the median of each is printed, so a busy machine cannot tip
# the comparison.
cat "$work/disk.img" >/dev/null
runs=${RUNS:-5}
: >"$work/times.txt"
i=0
while [ "$i" -lt "$runs" ]; do
  measure "cat" sh -c "cat '$work/disk.img' >/dev/null" >>"$work/times.txt"
  measure "krtool" "$krtool" scan "$work/disk.img" --raw >>"$work/times.txt"
  rm -rf "$work/photorec"
  mkdir -p "$work/photorec"
  # PhotoRec writes its log into the folder it runs in.
  measure "photorec" sh -c "cd '$work' && photorec /log /d photorec/out /cmd disk.img \
    partition_none,options,paranoid_no,fileopt,everything,enable,search" >>"$work/times.txt"
  i=$((i + 1))
done
"$krtool" recover "$work/disk.img" --raw --out "$work/krtool" >/dev/null || true

python3 - "$work/times.txt" <<'PY'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    tool, seconds, kib = line.split()
    runs[tool].append((float(seconds), int(kib)))
base = statistics.median(s for s, _ in runs["cat"])
print("tool median_seconds peak_kib ratio_to_cat runs")
for tool in ("cat", "krtool", "photorec"):
    seconds = statistics.median(s for s, _ in runs[tool])
    print(tool, f"{seconds:.2f}", max(k for _, k in runs[tool]), f"{seconds / base:.2f}",
          " ".join(f"{s:.2f}" for s, _ in runs[tool]))
PY
echo
python3 - "$work/placed.tsv" "$work/krtool/carved" "$work/photorec" <<'PY'
import collections, os, sys
placed, carved, photorec = sys.argv[1], sys.argv[2], sys.argv[3]
def index(folder, name_to_offset):
    found = {}
    for dirpath, _, names in os.walk(folder):
        for name in names:
            offset = name_to_offset(name)
            if offset is not None:
                found[offset] = os.path.join(dirpath, name)
    return found
def krtool_offset(name):
    try:
        return int(name.split(".")[0], 16)
    except ValueError:
        return None
def photorec_offset(name):
    if not name.startswith("f") or "." not in name:
        return None
    try:
        return int(name[1:].split(".")[0].split("_")[0]) * 512
    except ValueError:
        return None
tools = {"krtool": index(carved, krtool_offset), "photorec": index(photorec, photorec_offset)}
totals = collections.Counter()
hits = {t: collections.Counter() for t in tools}
for line in open(placed):
    at, kind, path = line.rstrip("\n").split("\t")
    data = open(path, "rb").read()
    totals[kind] += 1
    for tool, found in tools.items():
        got = found.get(int(at))
        if got:
            with open(got, "rb") as f:
                if f.read(len(data)) == data:
                    hits[tool][kind] += 1
print("kind placed krtool photorec")
for kind in sorted(totals):
    print(kind, totals[kind], hits["krtool"][kind], hits["photorec"][kind])
print("all", sum(totals.values()), sum(hits["krtool"].values()), sum(hits["photorec"].values()))
PY

echo >&2
echo "building the wiped FAT32 image..." >&2
fat="$work/fat32.img"
truncate -s "${size_mib}M" "$fat"
mkfs.fat -F 32 -n WIPED "$fat" >/dev/null
python3 - "$pool" "$fat" "$work/named.tsv" <<'PY'
import hashlib, os, random, subprocess, sys
pool, image, listing = sys.argv[1:4]
env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
files = sorted(os.path.join(d, f) for d, _, names in os.walk(pool) for f in names
               if not f.endswith((".wav", ".txt")))
rng = random.Random(15)
folders = ["Holiday %d" % y for y in range(2015, 2021)] + ["Work/Reports %d" % q for q in range(1, 5)]
made = set()
with open(listing, "w") as rows:
    for n in range(300):
        src = files[n % len(files)]
        folder = folders[n % len(folders)]
        for part in range(1, folder.count("/") + 2):
            sub = "/".join(folder.split("/")[:part])
            if sub not in made:
                subprocess.run(["mmd", "-i", image, "::/" + sub], check=True, env=env)
                made.add(sub)
        stem, ext = os.path.splitext(os.path.basename(src))
        name = "%s %s copy %03d%s" % (stem, rng.choice(["beach", "family", "final", "draft", "party"]), n, ext)
        subprocess.run(["mcopy", "-i", image, src, "::/%s/%s" % (folder, name)], check=True, env=env)
        rows.write("%s\t%s\n" % (name, hashlib.sha256(open(src, "rb").read()).hexdigest()))
PY
reserved=$(od -An -tu2 -j14 -N2 "$fat" | tr -d ' ')
fats=$(od -An -tu1 -j16 -N1 "$fat" | tr -d ' ')
fat_sectors=$(od -An -tu4 -j36 -N4 "$fat" | tr -d ' ')
dd if=/dev/zero of="$fat" bs=512 count=$((reserved + fats * fat_sectors)) conv=notrunc status=none
rm -rf "$work/fat-krtool" "$work/fat-photorec"
measure "krtool-recover" "$krtool" recover "$fat" --raw --out "$work/fat-krtool" >"$work/fat-times.txt"
mkdir -p "$work/fat-photorec"
measure "photorec" sh -c "cd '$work' && photorec /log /d fat-photorec/out /cmd fat32.img \
  partition_none,options,paranoid_no,fileopt,everything,enable,search" >>"$work/fat-times.txt"
python3 - "$work/named.tsv" "$work/fat-krtool" "$work/fat-photorec" "$work/fat-times.txt" <<'PY'
import hashlib, os, sys
listing, krtool, photorec, times = sys.argv[1:5]
placed = [line.rstrip("\n").split("\t") for line in open(listing)]
print("wiped FAT32 image: %d files in folders" % len(placed))
print("tool named_and_identical identical_any_name seconds")
seconds = dict(line.split()[:2] for line in open(times))
for tool, folder in (("krtool", krtool), ("photorec", photorec)):
    by_name, contents = {}, set()
    for d, _, names in os.walk(folder):
        for n in names:
            digest = hashlib.sha256(open(os.path.join(d, n), "rb").read()).hexdigest()
            by_name.setdefault(n, set()).add(digest)
            contents.add(digest)
    named = sum(1 for name, sha in placed if sha in by_name.get(name, ()))
    anywhere = sum(1 for name, sha in placed if sha in contents)
    label = "krtool-recover" if tool == "krtool" else tool
    print(tool, named, anywhere, seconds.get(label, "?"))
PY
