#!/bin/sh
# The main job: Vaultiq on the demo media. The demo NTFS image (documents and
# photos, some deleted) is drive C: and a memory card whose boot sector and
# FATs were wiped is the second disk.
#   tools/demo/run-demo.sh BUILD-DIR [IMAGE]
# On a display (DISPLAY set) it opens Vaultiq there and waits until it is
# closed. Without one (or with VQ_DEMO_HEADLESS=1) it plays a user's whole
# path under Xvfb with vq_uidriver: scan C:, look at the results by type,
# select all, recover; then deep-scan the card, select all, recover. It
# prints what was recovered, compares every file with the demo's originals
# (tools/demo/*.files) and keeps screenshots of the pages on the way.
# IMAGE is mapped instead of the demo media: as C: when it holds a file system,
# else as the second disk; its files are listed, not compared.
# VQ_DEMO_OUT names the folder for the recovered files and screenshots (else
# a new one under TMPDIR); VQ_DEMO_LANG picks en, zh or ru; VQ_DEMO_STRICT=1
# fails unless every original came back byte for byte (the end-to-end test).
set -eu
build=$(cd "$1" && pwd)
image=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
lang=${VQ_DEMO_LANG:-en}
screen=1400x900

out=${VQ_DEMO_OUT:-}
if [ -z "$out" ]; then
  out=$(mktemp -d "${TMPDIR:-/tmp}/vaultiq-demo.XXXXXX")
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
media="$out/media"
mkdir -p "$media"

# The media: the demo's, or the user's image.
disk_name="" volume_name=""
if [ -z "$image" ]; then
  xz -dc "$root/tools/demo/demo-ntfs.img.xz" > "$media/demo-ntfs.img"
  xz -dc "$root/tools/demo/demo-wiped.img.xz" > "$media/card.img"
  volume_name="$media/demo-ntfs.img"
  disk_name="$media/card.img"
elif ! "$build/bin/krtool" detect "$image" 2>/dev/null | grep -q ' none$'; then
  volume_name=$(cd "$(dirname "$image")" && pwd)/$(basename "$image")
else
  disk_name=$(cd "$(dirname "$image")" && pwd)/$(basename "$image")
fi
map=""
[ -n "$volume_name" ] && map="C=$volume_name"
[ -n "$disk_name" ] && map="${map:+$map;}PhysicalDrive1=$disk_name"
export VQ_DEVICE_MAP="$map"

if [ -n "${DISPLAY:-}" ] && [ "${VQ_DEMO_HEADLESS:-}" != 1 ]; then
  # The user's own display: settings, history and caches of the demo's own,
  # so the user's are untouched.
  for d in config data cache; do mkdir -p "$out/home/$d"; done
  echo "Opening Vaultiq on $DISPLAY."
  [ -n "$volume_name" ] && echo "  Drive C: is $(basename "$volume_name"): Deleted File Recovery, then C:."
  [ -n "$disk_name" ] && echo "  Disk 1 is $(basename "$disk_name"): Deep Scan Recovery, then its lost partition."
  echo "  Recover into any folder you like; close the window to end the demo."
  XDG_CONFIG_HOME="$out/home/config" XDG_DATA_HOME="$out/home/data" XDG_CACHE_HOME="$out/home/cache" \
    "$build/bin/VaultiqMain" || true
  exit 0
fi

shots="$out/screenshots"
mkdir -p "$shots" "$out/recovered/disk" "$out/recovered/card"
script="$out/demo-script.txt"
# Tiles with only the mapped media listed (--disks mapped): the home page
# shows the three quick items, then C:; the deep-scan page the card's lost
# partition first. Destination places: This PC, the home folder, then the
# two below.
{
  echo "wait-state loaded"
  echo "recv-place Demo disk=$out/recovered/disk"
  echo "recv-place Card=$out/recovered/card"
  echo "wait 500"
  echo "shot $shots/1-home.png"
  if [ -n "$volume_name" ]; then
    cat <<EOF
scan hold 2
click recovery_item#4
wait-state scan-held
wait 800
shot $shots/2-scan.png
scan release
wait-state box
answer ok
wait-state no-box
wait 800
shot $shots/3-results-by-type.png
click btn_file_path_leftbar
wait 800
click ck_select_all_child_leftbar#1
wait 500
shot $shots/4-results-by-place.png
recovery hold
click btn_recovery_bottombar
wait-state picker
click folder_name#3
wait 300
shot $shots/5-destination.png
click btn_ok
wait-state recovery
wait 800
shot $shots/6-recovery.png
recovery release
wait-state no-recovery
wait 500
shot $shots/7-recovered.png
click btn_path_home_topbar
wait-state box
answer cancel
wait-state no-box
wait-state home
EOF
  fi
  if [ -n "$disk_name" ]; then
    cat <<EOF
click deep_recovery_item
wait-state deep-page
wait 1000
shot $shots/8-deep-scan-page.png
click recovery_item#1
wait-state box
answer ok
wait-state no-box
wait 800
shot $shots/9-card-results.png
click btn_file_path_leftbar
wait 800
click ck_select_all_child_leftbar#1
wait 500
recovery hold
click btn_recovery_bottombar
wait-state picker
click folder_name#4
wait 300
click btn_ok
wait-state recovery
recovery release
wait-state no-recovery
wait 500
shot $shots/10-card-recovered.png
EOF
  fi
} > "$script"

echo "Playing a user's path through Vaultiq under Xvfb (script: $script)"
status=0
xvfb-run -a -s "-screen 0 ${screen}x24" "$build/bin/vq_uidriver" --backend x11 --lang "$lang" --screen "$screen" \
  --trim-box-seen yes --disks mapped --script "$script" > "$out/uidriver.log" 2>&1 || status=$?
grep -E '^(box|toast): ' "$out/uidriver.log" | sed 's/^/  /' || true
if [ "$status" != 0 ]; then
  echo "vq_uidriver failed (status $status); its output:" >&2
  tail -n 40 "$out/uidriver.log" >&2
  exit 1
fi

check="python3 $root/tools/demo/check-recovered.py"
if [ "${VQ_DEMO_STRICT:-}" = 1 ]; then
  check="$check --strict"
  # A user on this path meets only the end-of-scan boxes and the question
  # on going home; any other box (a recovery whose files failed) is a fault.
  if grep -E '^box: ' "$out/uidriver.log" | grep -vE 'Scan completed!|want to Home\?'; then
    echo "a box the path does not expect appeared (above)" >&2
    status=1
  fi
fi
if [ -n "$volume_name" ]; then
  echo
  echo "Recovered from C: into $out/recovered/disk:"
  if [ -z "$image" ]; then
    $check "$root/tools/demo/demo-ntfs.files" "$out/recovered/disk" || status=1
  else
    (cd "$out/recovered/disk" && find . -type f | sort | sed 's|^\./|  |')
  fi
fi
if [ -n "$disk_name" ]; then
  echo
  echo "Recovered from the deep scan of disk 1 into $out/recovered/card:"
  if [ -z "$image" ]; then
    $check "$root/tools/demo/demo-wiped.files" "$out/recovered/card" || status=1
  else
    (cd "$out/recovered/card" && find . -type f | sort | sed 's|^\./|  |')
  fi
fi
echo
echo "Screenshots of the pages on the way are in $shots:"
(cd "$shots" && ls | sed 's/^/  /')
exit "$status"
