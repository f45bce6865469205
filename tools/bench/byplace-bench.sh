#!/bin/sh
# Left-bar benchmark: the folder and category trees of the main program over
# the NTFS image of ntfs-bench-image.sh with FILES files in folders of 1000,
# on the headless desktop (vq_byplace_bench). Prints the UI-thread time of
# applying a scan's records to both trees, an update that finds nothing new,
# a rebuild with every folder expanded, checking and unchecking the volume
# root, and the bytes of a tree node. Goal: an update within 50 ms, a root
# check within 500 ms. Run as root (ntfs-3g mounts the image).
#   tools/bench/byplace-bench.sh [BUILD_DIR] [FILES]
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
VQ_BENCH_IMAGE="$work/big.img" ./vq_byplace_bench --gtest_brief=1 | grep -E '^(update|rebuild|check|node)'
