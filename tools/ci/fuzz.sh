#!/bin/sh
# The libFuzzer targets of tools/fuzz, built with clang in a tree of their own
# (build-fuzz), each run for a bounded time (FUZZ_SECONDS, default 20; the
# small text and frame parsers, whose coverage levels off within seconds,
# FUZZ_SHORT_SECONDS, default 5) from the committed seeds, as many at once
# as there are processors, so a slow input is not slowed further by the
# other targets. New inputs go to a
# scratch folder, never into the source tree; a crash leaves its input in
# build-fuzz/artifacts and fails.
set -eu
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-20}
short_seconds=${FUZZ_SHORT_SECONDS:-5}
jobs=$(nproc 2>/dev/null || echo 2)
short_targets="user_pipe_frames page_bridge_json cookie_text settings_json ini_file version_note"
targets="boot_sector fat_directory exfat_entry_set ntfs_file_record identify_content lznt1 journal_pages
  partition_table cab_signature raster_decoder ipc_message $short_targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQ_FUZZ=ON -DVQ_TESTS=OFF >/dev/null
# shellcheck disable=SC2046
cmake --build build-fuzz --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)
rm -rf build-fuzz/scratch build-fuzz/artifacts
mkdir -p build-fuzz/artifacts
status=0
pids=""
running=0
# A hang is caught by -timeout; the largest image the decoder accepts takes
# seconds under the sanitizers, so the bound is generous.
for t in $targets; do
  mkdir -p "build-fuzz/scratch/$t"
  case " $short_targets " in
    *" $t "*) limit=$short_seconds ;;
    *) limit=$seconds ;;
  esac
  build-fuzz/bin/fuzz_$t -max_total_time="$limit" -timeout=60 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/scratch/$t" "tools/fuzz/corpus/$t" \
    >"build-fuzz/$t.log" 2>&1 &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for pid in $pids; do
      wait "$pid" || status=1
    done
    pids=""
    running=0
  fi
done
for pid in $pids; do
  wait "$pid" || status=1
done
for t in $targets; do
  echo "fuzz_$t: $(grep -E '^Done [0-9]+ runs' "build-fuzz/$t.log" || echo 'failed')"
done
if [ "$status" != 0 ]; then
  ls build-fuzz/artifacts >&2
  tail -n 40 build-fuzz/*.log >&2
fi
exit $status
