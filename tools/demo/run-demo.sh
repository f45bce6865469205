#!/bin/sh
# The main job until the main program exists: the recovery engine scans the
# demo NTFS image, lists what it found (deleted items marked) and recovers the
# files into a folder.
#   tools/demo/run-demo.sh BUILD-DIR [IMAGE] [OUTPUT-FOLDER]
set -eu
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
image=${2:-}
out=${3:-}
krtool="$build/bin/krtool"

work=$(mktemp -d "${TMPDIR:-/tmp}/vaultiq-demo.XXXXXX")
if [ -z "$image" ]; then
  image="$work/demo.img"
  xz -dc "$root/tools/demo/demo-ntfs.img.xz" > "$image"
fi
if [ -z "$out" ]; then
  out="$work/recovered"
fi
mkdir -p "$out"

echo "Scanning $image"
"$krtool" scan "$image" | python3 "$root/tools/demo/listing.py"
echo
"$krtool" recover "$image" --out "$out" | python3 "$root/tools/demo/listing.py"
echo "Recovered files are in $out"
