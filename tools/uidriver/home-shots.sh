#!/bin/sh
# Screenshots of the home page, a scan and a recovery through vq_uidriver,
# with the demo NTFS image as C:, the FAT32 fixture as D:, the NTFS disk
# fixture (its volumes FIRST and SECOND) as the second physical disk and an
# empty 20 MiB image (one unallocated region) as the third.
#   tools/uidriver/home-shots.sh BUILD-DIR OUT-FOLDER [WIDTHxHEIGHT]
# Runs under xvfb-run when there is no display; LANGS="en zh ru" and
# PARTS="home scan" by default; MIN=1 shrinks the main window to its
# smallest size (970 x 540) first.
# As root the destination picker also lists a full 64 KiB file system
# (mounted in a mount namespace of its own), shown disabled.
set -eu
build=$(cd "$1" && pwd)
out=$2
screen=${3:-1400x900}
root=$(cd "$(dirname "$0")/../.." && pwd)
langs=${LANGS:-en zh ru}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ "${VQ_SHOTS_INNER:-}" != 1 ]; then
  # Again in a mount namespace of its own (for the full place) and on a
  # display.
  export VQ_SHOTS_INNER=1
  wrap=""
  if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    wrap="unshare -m"
  fi
  if [ -z "${DISPLAY:-}" ]; then
    exec $wrap xvfb-run -a -s "-screen 0 ${screen}x24" sh "$0" "$build" "$out" "$screen"
  fi
  exec $wrap sh "$0" "$build" "$out" "$screen"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vq-home-shots.XXXXXX")
trap 'umount "$work/full" 2>/dev/null || true; rm -rf "$work"' EXIT
xz -dc "$root/tools/demo/demo-ntfs.img.xz" > "$work/demo-ntfs.img"
xz -dc "$root/tools/fixtures/fat/fat32.img.xz" > "$work/fat32.img"
xz -dc "$root/tools/fixtures/ntfs/disk.img.xz" > "$work/disk.img"
truncate -s 20M "$work/empty.img"
export VQ_DEVICE_MAP="C=$work/demo-ntfs.img;D=$work/fat32.img;PhysicalDrive1=$work/disk.img;PhysicalDrive2=$work/empty.img"
# A home whose Desktop holds a few folders, for the scan-folder picker.
export HOME="$work/home"
mkdir -p "$HOME/Desktop/Photos 2026/Summer" "$HOME/Desktop/Reports" "$HOME/Desktop/.cache" "$HOME/Documents"
mkdir -p "$work/full"

# The home page (issue shots: both disks with the quick row, the lost
# partition, the external page, the scan-folder picker).
home_script() {
  cat <<EOF
wait-state loaded
$resize
wait 1000
shot $out/$1-45-1-mode0.png
click part_recovery_item
wait 800
shot $out/$1-45-2-mode3-lost-partition.png
hover recovery_item_tips#1
wait 1500
shot $out/$1-45-3-lost-partition-tooltip.png
click external_recovery_item
wait 800
shot $out/$1-45-4-external.png
click delete_recovery_item
wait 500
click recovery_item#3
wait 1500
click folder_name#1
click btn_folder_status#1
wait 800
shot $out/$1-45-5-scan-folder-picker.png
key escape
wait 500
EOF
}

# Tiles: the three quick items, then E: (the machine's own disk), FIRST and
# SECOND (disk 1), C:, D: (below the first screen: scrolled to).
# A quick scan of C: held at its end, paused, asked to stop; its finish box
# and the deep-scan guide; then the destination picker and the progress
# window of a recovery held at its first file.
scan_script() {
  cat <<EOF
wait-state loaded
scan hold 2
wheel drive_scroll -5
wait 500
click recovery_item#7
wait-state scan-held
$resize
wait 1500
shot $out/$1-46-1-scanning.png
click btn_pause_bottombar
wait 800
shot $out/$1-46-2-paused.png
click btn_continue_bottombar
wait 300
click btn_stop_bottombar
wait-state box
wait 300
shot $out/$1-46-3-stop-confirmation.png
answer ok
wait-state no-box
scan release
wait-state box
wait 500
shot $out/$1-46-4-finish-box.png
answer ok
wait-state no-box
wait 1500
shot $out/$1-46-5-guide.png
$place
doubleclick file_list_item#1
wait 1500
click ck_list_item#1
click ck_list_item#2
wait 500
recovery hold
click btn_recovery_bottombar
wait-state picker
click folder_name#2
wait 500
click btn_recv_type
wait-state menu
wait 500
shot $out/$1-48-1-picker-layout-menu.png
key escape
wait-state no-menu
click btn_ok
wait-state recovery
wait 800
shot $out/$1-48-2-progress.png
click btn_stop_recv
wait 500
shot $out/$1-48-3-stop-page.png
click btn_continue_recv
wait 300
recovery release
wait-state no-recovery
wait 1000
EOF
}

run() {
  script="$work/$2-$1.txt"
  "${2}_script" "$1" > "$script"
  echo "== $1 $2"
  "$build/bin/vq_uidriver" --backend x11 --lang "$1" --screen "$screen" --trim-box-seen yes --script "$script"
}

resize=""
if [ "${MIN:-}" = 1 ]; then
  resize=$(printf 'size 970 540\nwait 1000')
fi
# The full place, where a private mount is possible.
place=""
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  dd if=/dev/zero of="$work/full/fill" bs=4k count=16 2>/dev/null || true
  place="recv-place E:Backup=$work/full"
fi
for lang in $langs; do
  for part in ${PARTS:-home scan}; do
    run "$lang" "$part"
  done
done
