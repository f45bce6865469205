#!/bin/sh
# NTFS quick-scan benchmark: builds an NTFS image with FILES files (a tenth of
# them deleted) and compares, in one run, the wall time and peak memory of
# `krtool scan` with The Sleuth Kit's `fls -r -p` on the same image. Prints the
# engine's memory per reported item: krtool's peak RSS above its peak on an
# empty volume, divided by the items it reported.
# Run as root (ntfs-3g mounts the image): tools/install-deps.sh --bench first.
#   tools/bench/ntfs-scan-bench.sh [BUILD_DIR] [FILES]
set -eu
build=${1:-build}
files=${2:-100000}
krtool="$build/bin/krtool"
work=$(mktemp -d)
mnt="$work/mnt"
mkdir -p "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/ntfs-bench-image.sh"

measure() {  # LABEL COMMAND...: prints "LABEL seconds peak_kib"
  label=$1
  shift
  /usr/bin/time -f "$label %e %M" "$@" >"$work/out.txt" 2>"$work/time.txt" || true
  tail -n 1 "$work/time.txt"
}

echo "building an image with $files files..." >&2
make_image "$work/big.img" $((files / 100 + 256)) "$files"
make_image "$work/empty.img" 64 0

# Warm the page cache so both tools read from memory.
cat "$work/big.img" >/dev/null
measure "krtool-empty" "$krtool" scan "$work/empty.img" >"$work/empty.txt"
measure "krtool" "$krtool" scan "$work/big.img" >"$work/krtool.txt"
items=$(grep -c '"op":\(1\|256\),' "$work/out.txt" || true)
measure "fls" fls -r -p "$work/big.img" >"$work/fls.txt"
fls_items=$(wc -l <"$work/out.txt")

read -r _ kr_s kr_kib <"$work/krtool.txt"
read -r _ empty_s empty_kib <"$work/empty.txt"
read -r _ fls_s fls_kib <"$work/fls.txt"
echo "files written: $files (a tenth deleted)"
echo "krtool scan: ${kr_s} s, peak ${kr_kib} KiB, items reported: $items"
echo "fls -r -p:   ${fls_s} s, peak ${fls_kib} KiB, lines: $fls_items"
echo "engine bytes per item: $(( (kr_kib - empty_kib) * 1024 / (items > 0 ? items : 1) ))"
