# Sourced by the NTFS benchmarks: make_image IMAGE MIB COUNT builds an NTFS
# image of MIB MiB holding COUNT small files in folders of 1000 (a tenth of
# them deleted). Needs root (ntfs-3g mounts it) and "$mnt", an empty folder;
# "$cluster", when set, is the cluster size in bytes.
make_image() {  # IMAGE MIB COUNT
  truncate -s "$2M" "$1"
  mkntfs -F -Q -q ${cluster:+-c "$cluster"} "$1" >/dev/null 2>&1
  ntfs-3g "$1" "$mnt"
  python3 - "$mnt" "$3" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
per = 1000
for i in range(count):
    d = os.path.join(root, "dir_%03d" % (i // per))
    if i % per == 0:
        os.mkdir(d)
    with open(os.path.join(d, "file_%06d.txt" % i), "w") as f:
        f.write("content of file %d\n" % i)
for i in range(0, count, 10):
    os.remove(os.path.join(root, "dir_%03d" % (i // per), "file_%06d.txt" % i))
PY
  umount "$mnt"
}

# bench_work: a work folder "$work" holding an empty "$mnt", both gone (the
# image unmounted) when the script exits.
bench_work() {
  work=$(mktemp -d)
  mnt="$work/mnt"
  mkdir -p "$mnt"
  trap 'mountpoint -q "$mnt" && umount "$mnt"; rm -rf "$work"' EXIT
}

# bench_image FILES: "$image" is $IMAGE when that is set (an image built
# before), else an image of FILES files made in "$work".
bench_image() {
  image=${IMAGE:-}
  if [ -z "$image" ]; then
    echo "building an image with $1 files${cluster:+, $cluster-byte clusters}..." >&2
    image="$work/big.img"
    make_image "$image" $(($1 / 100 + 256)) "$1"
  fi
}
