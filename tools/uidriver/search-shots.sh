#!/bin/sh
# The search view's screenshots through vq_uidriver under Xvfb, in English,
# Chinese and Russian: a quick scan of the FAT32 fixture mapped as D:, the
# hits of a search with their highlights in the list and as icons, and each
# of the four filter pop-ups open under its anchor (the filter row shows
# through the top bar's filter button, which the product keeps hidden).
#   tools/uidriver/search-shots.sh BUILD_DIR OUT_DIR
# Writes OUT_DIR/search-{en,zh,ru}-{list,icons,popup-type,popup-time,
# popup-size,popup-advanced,filter-row}.png.
set -eu

build=$(cd "${1:?build folder}" && pwd)
mkdir -p "${2:?output folder}"
out=$(cd "$2" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vq-search-shots-XXXXXX")
trap 'rm -rf "$work"' EXIT

xz -dc "$source/tools/demo/demo-ntfs.img.xz" >"$work/demo-ntfs.img"
xz -dc "$source/tools/fixtures/fat/fat32.img.xz" >"$work/fat32.img"
xz -dc "$source/tools/fixtures/ntfs/disk.img.xz" >"$work/disk.img"
export VQ_DEVICE_MAP="C=$work/demo-ntfs.img;D=$work/fat32.img;PhysicalDrive1=$work/disk.img"

drive() {
  xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/vq_uidriver" --backend x11 --trim-box-seen yes "$@"
}

# The drive tiles follow the quick locations and the machine's own drives:
# find D:'s place by its volume label.
tile=0
for n in 4 5 6 7 8 9 10 11 12; do
  printf 'wait-state loaded\nexpect-text recovery_item_name#%s D:VAULTIQ32\n' "$n" >"$work/find.txt"
  if drive --script "$work/find.txt" >/dev/null 2>&1; then
    tile=$n
    break
  fi
done
[ "$tile" -ne 0 ] || { echo "search-shots: no tile shows D:VAULTIQ32" >&2; exit 1; }

for lang in en zh ru; do
  shot="$out/search-$lang"
  cat >"$work/shots.txt" <<EOF
wait-state loaded
wheel drive_scroll -5
wait 500
click recovery_item#$tile
wait-state scan
# The end of the quick pass asks about the deep scan.
wait-state box
answer ok
wait-state no-box
click edit_search_input_topbar
type e
key return
wait-state searched
shot $shot-list.png
click btn_icon_topbar
wait-state searched
shot $shot-icons.png
click btn_list_topbar
wait-state searched
show btn_filter_topbar
click btn_filter_topbar
click file_type_filter
click modify_file_type_doc
click modify_file_type_image
shot $shot-popup-type.png
click btn_ok
click modify_time_filter
shot $shot-popup-time.png
click modify_time_last_year
click file_size_filter
shot $shot-popup-size.png
click modify_size_less_mb
click advance_filter
click modify_advance_hide_0kb
shot $shot-popup-advanced.png
click btn_ok
wait-state searched
shot $shot-filter-row.png
EOF
  drive --script "$work/shots.txt" --lang "$lang" >/dev/null
  echo "search-shots: $shot-*.png"
done
