#!/bin/sh
# The main job until the main program exists: the recovery engine scans the
# demo NTFS image, lists what it found (deleted items marked) and recovers the
# files into a folder; then it deep-scans a memory card whose file system was
# wiped and carves the files it still holds by their content.
#   tools/demo/run-demo.sh BUILD-DIR [IMAGE] [OUTPUT-FOLDER]
set -eu
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
image=${2:-}
out=${3:-}
krtool="$build/bin/krtool"

work=$(mktemp -d "${TMPDIR:-/tmp}/vaultiq-demo.XXXXXX")
wiped=""
if [ -z "$image" ]; then
  image="$work/demo.img"
  xz -dc "$root/tools/demo/demo-ntfs.img.xz" > "$image"
  wiped="$work/card.img"
  xz -dc "$root/tools/demo/demo-wiped.img.xz" > "$wiped"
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

if [ -n "$wiped" ]; then
  echo
  echo "Deep scan of $wiped, a memory card whose boot sector and FATs were wiped"
  echo "(file system: $("$krtool" detect "$wiped"))"
  "$krtool" scan "$wiped" --raw | python3 "$root/tools/demo/listing.py"
  echo
  "$krtool" recover "$wiped" --raw --out "$out/card" | python3 "$root/tools/demo/listing.py"
  echo "Files found by their content are in $out/card/carved"
fi
