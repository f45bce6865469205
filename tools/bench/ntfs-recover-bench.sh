#!/bin/sh
# NTFS recovery benchmark: builds an NTFS image holding 1 GiB of files and
# compares the wall time of `krtool recover` with The Sleuth Kit's `icat` for
# the same files and with a plain copy of the image region that holds them
# (the copy limit). All three write to the same folder's file system.
# Run as root (ntfs-3g mounts the image): tools/install-deps.sh --bench first.
#   tools/bench/ntfs-recover-bench.sh [BUILD_DIR]
set -eu
build=${1:-build}
krtool="$build/bin/krtool"
work=$(mktemp -d)
mnt="$work/mnt"
mkdir -p "$mnt" "$work/kr" "$work/icat"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 1200M "$work/data.img"
mkntfs -F -Q -q "$work/data.img" >/dev/null 2>&1
ntfs-3g "$work/data.img" "$mnt"
for i in $(seq -w 1 64); do
  head -c 16777216 /dev/urandom >"$mnt/blob_$i.bin"
done
umount "$mnt"

cat "$work/data.img" >/dev/null  # page cache warm for all three
seconds() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -n 1; }

kr_s=$(seconds "$krtool" recover "$work/data.img" --out "$work/kr")
inodes=$(fls -p "$work/data.img" | awk '/blob_/ { sub(/-.*/, "", $2); print $2 }')
start=$(date +%s.%N)
for n in $inodes; do
  icat "$work/data.img" "$n" >"$work/icat/$n.bin"
done
icat_s=$(echo "$(date +%s.%N) - $start" | bc)
# The copy limit: the same number of bytes read from the image and written.
cat_s=$(seconds sh -c "dd if='$work/data.img' of='$work/plain.bin' bs=1M skip=16 count=1024 status=none")
echo "krtool recover: ${kr_s} s"
echo "icat (64 files): ${icat_s} s"
echo "plain copy of 1 GiB: ${cat_s} s"
echo "krtool / copy: $(echo "scale=2; $kr_s / $cat_s" | bc)"
