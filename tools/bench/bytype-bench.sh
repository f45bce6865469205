#!/bin/sh
# By-type view benchmark: the result view of the main program over the NTFS
# image of ntfs-bench-image.sh with FILES files (nine tenths of them .txt,
# one extension of the document category), on the headless desktop. Prints
# the milliseconds of a category click, opening the largest extension,
# select-all on it, a row check with that selection, a page of scrolling in
# each display, and both openings once more (vq_bytype_bench). Goal: every
# click within 100 ms, a page of scrolling within 16 ms. Run as root (ntfs-3g
# mounts the image).
#   tools/bench/bytype-bench.sh [BUILD_DIR] [FILES]
set -eu
build=${1:-build}
files=${2:-100000}
work=$(mktemp -d)
mnt="$work/mnt"
mkdir -p "$mnt"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/ntfs-bench-image.sh"

echo "building an image with $files files..." >&2
make_image "$work/big.img" $((files / 100 + 256)) "$files"
cd "$build/bin"
VQ_BENCH_IMAGE="$work/big.img" ./vq_bytype_bench --gtest_brief=1 | grep -E '^(category|extension|selectall|rowcheck|scroll|reopen)'
