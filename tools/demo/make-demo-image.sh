#!/bin/sh
# Builds the demo NTFS image (tools/demo/demo-ntfs.img.xz): a few folders of
# documents and photos, some of them deleted, and the list of its files that
# the demo compares recoveries with (demo-ntfs.files). Needs root (ntfs-3g
# mount).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'umount "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
img="$work/demo.img"
truncate -s 24M "$img"
mkntfs -q -F -f -L Demo "$img" >/dev/null 2>&1
mkdir "$work/mnt"
ntfs-3g "$img" "$work/mnt"
m="$work/mnt"
mkdir -p "$m/Documents/Reports" "$m/Pictures/Holiday" "$m/Old projects"
for i in 1 2 3; do
  printf 'Quarterly report %s\n' "$i" > "$m/Documents/Reports/report-$i.txt"
done
head -c 300000 /dev/urandom > "$m/Pictures/Holiday/beach.jpg"
head -c 120000 /dev/urandom > "$m/Pictures/Holiday/sunset.jpg"
printf 'Shopping list\nmilk\nbread\n' > "$m/Documents/list.txt"
head -c 50000 /dev/urandom > "$m/Old projects/draft.docx"
sync
{
  printf '# The files of the demo NTFS image (tools/demo/demo-ntfs.img.xz), deleted ones included:\n'
  printf '# SHA-256, size in bytes and path on the medium. tools/demo/check-recovered.py\n'
  printf '# compares what a recovery wrote with them.\n'
  (cd "$m" && find . -type f | sort | while read -r f; do
    printf '%s %s %s\n' "$(sha256sum < "$f" | cut -d' ' -f1)" "$(stat -c %s "$f")" "${f#./}"
  done)
} > "$here/demo-ntfs.files"
rm "$m/Pictures/Holiday/sunset.jpg" "$m/Documents/Reports/report-2.txt"
rm -r "$m/Old projects"
umount "$m"
xz -9 -c "$img" > "$here/demo-ntfs.img.xz"
