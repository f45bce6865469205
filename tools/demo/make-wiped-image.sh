#!/bin/sh
# Builds the second demo image (tools/demo/demo-wiped.img.xz): a FAT32 memory
# card holding photos, a song, a document and a spreadsheet from the sample
# corpus, whose boot sector and allocation tables were then wiped with zeros,
# as a quick format of a broken card leaves it. Only a deep scan finds the
# files again. Writes the list of its files that the demo compares recoveries
# with (demo-wiped.files). Needs mtools (no root).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xJf "$here/../fixtures/deep/samples.tar.xz" -C "$work"
s="$work/samples"
img="$work/card.img"
truncate -s 40M "$img"
mkfs.fat -F 32 -n CARD "$img" >/dev/null
export MTOOLS_SKIP_CHECK=1
mmd -i "$img" ::DCIM ::Music ::Documents
mcopy -i "$img" "$s/image.jpg" ::DCIM/IMG_0001.JPG
mcopy -i "$img" "$s/image.png" ::DCIM/IMG_0002.PNG
mcopy -i "$img" "$s/tone.mp3" ::Music/tone.mp3
mcopy -i "$img" "$s/letter.docx" ::Documents/letter.docx
mcopy -i "$img" "$s/sheet.xlsx" ::Documents/sheet.xlsx
mcopy -i "$img" "$s/letter.pdf" ::Documents/letter.pdf
{
  printf '# The files of the wiped card (tools/demo/demo-wiped.img.xz):\n'
  printf '# SHA-256, size in bytes and path on the medium. tools/demo/check-recovered.py\n'
  printf '# compares what a recovery wrote with them.\n'
  for pair in image.jpg:DCIM/IMG_0001.JPG image.png:DCIM/IMG_0002.PNG tone.mp3:Music/tone.mp3 \
    letter.docx:Documents/letter.docx sheet.xlsx:Documents/sheet.xlsx letter.pdf:Documents/letter.pdf; do
    f="$s/${pair%%:*}"
    printf '%s %s %s\n' "$(sha256sum < "$f" | cut -d' ' -f1)" "$(stat -c %s "$f")" "${pair#*:}"
  done
} > "$here/demo-wiped.files"
# The wipe: reserved sectors (boot sector, its backup, FS information) and
# both FATs.
reserved=$(od -An -tu2 -j14 -N2 "$img" | tr -d ' ')
fats=$(od -An -tu1 -j16 -N1 "$img" | tr -d ' ')
fat_sectors=$(od -An -tu4 -j36 -N4 "$img" | tr -d ' ')
dd if=/dev/zero of="$img" bs=512 count=$((reserved + fats * fat_sectors)) conv=notrunc status=none
xz -9 -c "$img" > "$here/demo-wiped.img.xz"
