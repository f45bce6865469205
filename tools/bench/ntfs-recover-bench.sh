#!/bin/sh
# NTFS recovery benchmark: builds an NTFS image holding COUNT files of
# 16 MiB (64 by default: 1 GiB) and compares the wall time of `krtool
# recover` with The Sleuth Kit's `icat` for the same files and with a plain
# copy of as many bytes of the image (the copy limit). All three write to
# the same folder's file system. Goal: within 1.5x of the plain copy. krtool
# and the copy are timed in ROUNDS alternating rounds (default 3); the
# verdict takes their medians. icat runs once, for comparison.
# Run as root (ntfs-3g mounts the image): tools/install-deps.sh --bench first.
#   tools/bench/ntfs-recover-bench.sh [BUILD_DIR] [COUNT]
set -eu
build=${1:-build}
count=${2:-64}
krtool="$build/bin/krtool"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ntfs-bench-image.sh"
bench_work
mkdir -p "$work/kr" "$work/icat"

truncate -s $((count * 16 + 176))M "$work/data.img"
mkntfs -F -Q -q "$work/data.img" >/dev/null 2>&1
ntfs-3g "$work/data.img" "$mnt"
for i in $(seq -w 1 "$count"); do
  head -c 16777216 /dev/urandom >"$mnt/blob_$i.bin"
done
umount "$mnt"

cat "$work/data.img" >/dev/null  # page cache warm for all three
seconds() { python3 "$here/bench_summary.py" --time - /dev/null "$@" | cut -d' ' -f2; }

# krtool and the copy limit (the same number of bytes read from the image
# and written) take turns, each going first in every other round.
kr_round() {
  rm -rf "$work/kr"
  mkdir -p "$work/kr"
  echo "krtool $(seconds "$krtool" recover "$work/data.img" --out "$work/kr")" >>"$work/rounds.txt"
}
copy_round() {
  rm -f "$work/plain.bin"
  echo "copy $(seconds sh -c "dd if='$work/data.img' of='$work/plain.bin' bs=1M skip=16 count=$((count * 16)) \
    status=none")" >>"$work/rounds.txt"
}
rounds=${ROUNDS:-3}
: >"$work/rounds.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    kr_round
    copy_round
  else
    copy_round
    kr_round
  fi
  i=$((i + 1))
done
inodes=$(fls -p "$work/data.img" | awk '/blob_/ { sub(/-.*/, "", $2); print $2 }')
start=$(date +%s.%N)
for n in $inodes; do
  icat "$work/data.img" "$n" >"$work/icat/$n.bin"
done
icat_s=$(printf '%.2f' "$(echo "$(date +%s.%N) - $start" | bc)")
python3 "$here/bench_summary.py" --stats "$work/rounds.txt" krtool copy >"$work/stats.txt"
read -r _ kr_s kr_min <"$work/stats.txt"
sed -n 2p "$work/stats.txt" >"$work/stats2.txt"
read -r _ cat_s cat_min <"$work/stats2.txt"
printf 'krtool recover, %s rounds: median %.3f s, min %.3f s\n' "$rounds" "$kr_s" "$kr_min"
printf 'plain copy of %s MiB, %s rounds: median %.3f s, min %.3f s\n' $((count * 16)) "$rounds" "$cat_s" "$cat_min"
echo "icat ($count files, once): ${icat_s} s"
echo "krtool / copy (medians): $(python3 -c "print($kr_s / $cat_s)")"
# The ratio is compared unrounded.
python3 "$here/bench_summary.py" ntfs-recover \
  "$(printf 'krtool recover %.3f s (median of %s, min %.3f; %s MiB)' "$kr_s" "$rounds" "$kr_min" $((count * 16)))" \
  "$(printf 'plain copy %.3f s (min %.3f), icat %s s' "$cat_s" "$cat_min" "$icat_s")" "$kr_s/$cat_s" "<= 1.5x the copy" \
  "median time ratio krtool/copy:$kr_s/$cat_s<=1.5"
