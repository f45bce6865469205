#!/bin/sh
# Every benchmark of tools/bench on a Release tree, one after the other. Each
# writes its own figures to a log; this prints the line each ends with: what
# was measured, the anchor measured in the same run where there is one (fls,
# PhotoRec, icat and a plain copy, krtool itself, GTK), their ratio, the
# goal, each comparison judged (its exact figure and limit) and whether it
# was met. The NTFS image is built once and shared.
#
# Run as root (ntfs-3g mounts the images) after tools/install-deps.sh
# --bench. It builds what it runs (-j3). On a shared machine, pin it to two
# processors and read the load it prints:
#   taskset -c 2,3 tools/bench/run-all.sh build-rel
#   tools/bench/run-all.sh BUILD_DIR [--quick]
# The full run takes about 25 minutes; --quick (20 000 files instead of
# 100 000, a 64 MiB card, 256 MiB to recover, three rounds, lists up to a
# million rows) about 8. ONLY="ntfs-scan bytype" runs those alone. Each
# benchmark's whole output stays in the logs' folder it names at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-all.sh BUILD_DIR [--quick]}" && pwd)
quick=${2:-}
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "$build is not a Release tree: cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release" >&2
  exit 1
fi
if [ "$quick" = "--quick" ]; then
  files=20000 rounds=3 card_mib=64 recover_count=16 lost=16384 frames=100 largest=1000000
else
  files=100000 rounds=7 card_mib=256 recover_count=64 lost=65536 frames=200 largest=20000000
fi
only=${ONLY:-ntfs-scan ntfs-recover deep-scan lost-folders scan-pipeline recovery-window bytype byplace zuruva-list}

echo "building the benchmarks in $build..." >&2
# A tree configured without tests lacks the programs that stand on the test
# support; their benchmarks then say they failed.
for target in krtool scanpipe vq_bytype_bench vq_byplace_bench recovery_window_bench zuruva_list_bench \
  zuruva_wheel_bench zuruva_wheel_driver; do
  cmake --build "$build" -j3 --target "$target" >/dev/null 2>&1 || echo "could not build $target" >&2
done

. "$here/ntfs-bench-image.sh"
bench_work
logs=$(mktemp -d "${TMPDIR:-/tmp}/vq-bench-logs.XXXXXX")

needs_image() {
  case " $only " in
    *" ntfs-scan "* | *" scan-pipeline "* | *" recovery-window "* | *" bytype "* | *" byplace "*) return 0 ;;
  esac
  return 1
}
image=""
needs_image && bench_image "$files"

started=$(date +%s)
echo "run-all on $(getconf _NPROCESSORS_ONLN) processors ($(taskset -pc $$ | sed 's/.*: //') for this run), load $(cut -d' ' -f1-3 /proc/loadavg)"
for name in $only; do
  log="$logs/$name.log"
  begin=$(date +%s)
  case $name in
    ntfs-scan) set -- env IMAGE="$image" sh "$here/ntfs-scan-bench.sh" "$build" "$files" "$rounds" ;;
    ntfs-recover) set -- env ROUNDS="$rounds" sh "$here/ntfs-recover-bench.sh" "$build" "$recover_count" ;;
    deep-scan) set -- env RUNS="$rounds" sh "$here/deep-scan-bench.sh" "$build" "$card_mib" ;;
    lost-folders) set -- env ROUNDS="$rounds" sh "$here/lost-folders-bench.sh" "$build" "$lost" ;;
    scan-pipeline) set -- env IMAGE="$image" ROUNDS="$rounds" sh "$here/scan-pipeline-bench.sh" "$build" "$files" ;;
    recovery-window) set -- env IMAGE="$image" ROUNDS="$rounds" sh "$here/recovery-window-bench.sh" "$build" "$files" ;;
    bytype) set -- env IMAGE="$image" sh "$here/bytype-bench.sh" "$build" "$files" ;;
    byplace) set -- env IMAGE="$image" sh "$here/byplace-bench.sh" "$build" "$files" ;;
    zuruva-list) set -- env ROUNDS="$rounds" sh "$here/zuruva-list-bench.sh" "$build" "$frames" "$largest" ;;
    *) echo "unknown benchmark: $name" >&2; continue ;;
  esac
  "$@" >"$log" 2>&1 || true
  if grep -q '^summary ' "$log"; then
    grep '^summary ' "$log" | sed 's/^summary //'
  else
    printf '%-15s failed or printed no figure (%s):\n' "$name" "$log"
    tail -n 3 "$log" | sed 's/^/    /'
  fi
  echo "  ($(($(date +%s) - begin)) s, load $(cut -d' ' -f1 /proc/loadavg))" >&2
done
echo "$(($(date +%s) - started)) s in all, load $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"
