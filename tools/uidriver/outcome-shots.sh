#!/bin/sh
# Screenshots of what the main program says when a task cannot simply go
# through, in the three languages, through vq_uidriver: the BitLocker
# password box (as it opens, while it unlocks, after a wrong password), the
# box naming the volumes mounted with "discard" once the periodic TRIM is
# off, the destination picker refusing a small file system for the free
# space recovery keeps, and the box after a recovery from a truncated
# medium.
#   tools/uidriver/outcome-shots.sh BUILD-DIR OUT-FOLDER [WIDTHxHEIGHT]
# Runs under xvfb-run when there is no display; LANGS="en zh ru" by default.
# The mapped volumes follow the machine's own drive tiles: Q's tile is
# recovery_item#$FIRST_MAPPED (5 below a machine disk of its own: three
# quick items, then that disk), R's the next one.
# The small file system is a tmpfs in a mount namespace of its own, so its
# shot needs root; without it that shot is left out.
set -eu
build=$(cd "$1" && pwd)
out=$2
screen=${3:-1400x900}
root=$(cd "$(dirname "$0")/../.." && pwd)
langs=${LANGS:-en zh ru}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ "${VQ_SHOTS_INNER:-}" != 1 ]; then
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

work=$(mktemp -d "${TMPDIR:-/tmp}/vq-outcome-shots.XXXXXX")
trap 'umount "$work/small" "$work/big/stick" "$work/big" 2>/dev/null || true; rm -rf "$work"' EXIT
# Q: a locked BitLocker volume; R: the FAT32 fixture cut where the data of
# its later files starts (its deleted photo among them).
python3 - "$work/bitlocker.img" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    header = bytearray(512)
    header[0:11] = b"\xebX\x90-FVE-FS-"
    struct.pack_into("<H", header, 11, 512)
    struct.pack_into("<Q", header, 176, 0x10000)
    header[510:512] = b"\x55\xaa"
    f.write(header)
    metadata = bytearray(64)
    metadata[0:8] = b"-FVE-FS-"
    struct.pack_into("<H", metadata, 10, 2)
    f.seek(0x10000)
    f.write(metadata)
    f.truncate(8 << 20)
PY
xz -dc "$root/tools/fixtures/fat/fat32.img.xz" > "$work/cut.img"
truncate -s 686080 "$work/cut.img"
export VQ_DEVICE_MAP="Q=$work/bitlocker.img;R=$work/cut.img"
export HOME="$work/home"
mkdir -p "$HOME" "$work/out" "$work/small" "$work/big" "$work/bin" "$work/systemd/timers.target.wants"

# A stand-in for cryptsetup that takes its time and refuses the password.
printf '#!/bin/sh\ncat > /dev/null\nsleep 4\nexit 2\n' > "$work/cryptsetup"
# The administrator says yes; systemctl stops the timer; two file systems
# stay mounted with "discard".
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/pkexec"
printf '#!/bin/sh\nrm -f "%s"\n' "$work/systemd/timers.target.wants/fstrim.timer" > "$work/bin/systemctl"
chmod +x "$work/cryptsetup" "$work/bin/pkexec" "$work/bin/systemctl"
export PATH="$work/bin:$PATH"
printf '%s\n' "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard" \
  "29 28 254:1 / /home rw,relatime - ext4 /dev/vdb rw,discard" > "$work/mountinfo"

q_tile=${FIRST_MAPPED:-5}
r_tile=$((q_tile + 1))
# As root: S:Small, a 20 MiB file system, too small beside the free space
# recovery keeps; B:Backup, a larger one with such a small one mounted in
# it ("stick"), whose choice says why it cannot be used.
places=""
out_node=3
if mount -t tmpfs -o size=20m tmpfs "$work/small" 2>/dev/null && mount -t tmpfs -o size=300m tmpfs "$work/big" &&
  mkdir "$work/big/stick" && mount -t tmpfs -o size=20m tmpfs "$work/big/stick"; then
  places=$(printf 'recv-place S:Small=%s\nrecv-place B:Backup=%s' "$work/small" "$work/big")
  out_node=6
fi

picker_small_shots() {
  [ -n "$places" ] || return 0
  cat <<EOF
shot $out/$1-68-6-picker-small.png
click btn_folder_status#4
wait 800
click folder_name#5
wait 800
shot $out/$1-68-7-picker-no-room.png
EOF
}

script() {
  cat <<EOF
wait-state loaded
wait 800
shot $out/$1-68-1-home.png
# The locked volume's tile.
click recovery_item#$q_tile
wait-state unlock
wait 500
shot $out/$1-68-2-unlock-box.png
type not the password
key return
wait 800
shot $out/$1-68-3-unlocking.png
wait 5000
shot $out/$1-68-4-wrong-password.png
click btn_cancel
wait-state no-unlock
# What the drive pages' TRIM button sends (it shows only where a drive
# takes TRIM).
notify function_tab_root 57 3
wait-state box
wait 500
shot $out/$1-68-5-trim-discard-mounts.png
answer ok
wait-state no-box
# The truncated volume's scan; its text files, some of them past its end,
# found by a search and recovered.
click recovery_item#$r_tile
wait-state box
answer ok
wait-state no-box
wait 1500
click edit_search_input_topbar
type txt
key return
wait-state searched
wait 800
click ck_all_list_file#1
wait 500
$places
recv-place T:Out=$work/out
click btn_recovery_bottombar
wait-state picker
wait 800
$(picker_small_shots "$1")
click folder_name#$out_node
wait 500
click btn_ok
wait-state recovery
wait-state box
wait 500
shot $out/$1-68-8-recovery-failed.png
answer ok
wait-state no-box
EOF
}

for lang in $langs; do
  echo "== $lang"
  ln -sf /lib/systemd/system/fstrim.timer "$work/systemd/timers.target.wants/fstrim.timer"
  s="$work/script-$lang.txt"
  script "$lang" > "$s"
  "$build/bin/vq_uidriver" --backend x11 --lang "$lang" --screen "$screen" --trim-box-seen yes \
    --unlock-tool "$work/cryptsetup" --trim-system "$work/mountinfo:$work/systemd" --script "$s"
done
