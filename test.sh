#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and runs every test (the
# demo's whole path under Xvfb among them); builds the product in Release
# with warnings as errors; then
# the checks of the code's habits: the include rules, the layout of every
# source, every header compiling on its own and clang-tidy on the production sources, each over what
# changed since its last clean full run (tools/ci/header-base, tools/ci/tidy-base), the threaded tests under
# ThreadSanitizer and a bounded run of each fuzzer. Prints the time of each
# stage (wall clock and processor time of all its processes) as it ends, and
# all of them at the end, also when a stage fails. The tests leave part of
# the processors idle (they wait on windows, timers and other processes), so
# the Release build runs beside the sanitized tests and the fuzzers' build
# beside ThreadSanitizer's, both at the lowest priority; their stages wait
# for them (their processor time counts in the stage they end in).
set -eu
cd "$(dirname "$0")"

times_file=$(mktemp)
work=$(mktemp -d)
summary=""
# Processor seconds (user and system) of this shell's finished children, as
# `times` wrote them (it must run in this shell, not in a subshell).
cpu_seconds() {
  awk 'NR == 2 { split($1, u, "m"); split($2, s, "m"); printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' \
    "$times_file"
}
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
finish() {
  status=$?
  for pid in $background; do
    kill -TERM "-$pid" 2>/dev/null || true
  done
  rm -f "$times_file"
  rm -rf "$work"
  printf '\nstage times (wall, processor):%b\n' "$summary"
  exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM
# stage NAME COMMAND...: runs the command and notes its times; a failure
# ends the run.
stage() {
  name=$1
  shift
  wall0=$(date +%s)
  times >"$times_file"
  cpu0=$(cpu_seconds)
  status=0
  "$@" || status=$?
  wall=$(($(date +%s) - wall0))
  times >"$times_file"
  cpu=$(($(cpu_seconds) - cpu0))
  line=$(printf '%-22s %8s %8s' "$name" "$(minutes "$wall")" "$(minutes "$cpu")")
  [ "$status" = 0 ] || line="$line  failed"
  echo "== $line"
  summary="$summary\n  $line"
  return "$status"
}

# in_background NAME COMMAND...: starts the command at the lowest priority in
# a process group of its own (ended with the script), its output kept for
# its stage; wait_for NAME prints that output and is the command's status.
background=""
in_background() {
  name=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  setsid sh -c 'nice -n 19 "$@" >"$0.log" 2>&1; echo $? >"$0.status"' "$work/$name" "$@" &
  background="$background $!"
  eval "pid_$name=$!"
}
wait_for() {
  eval "wait \$pid_$1" || true
  cat "$work/$1.log"
  return "$(cat "$work/$1.status" 2>/dev/null || echo 1)"
}

# Stage commands are functions run in an AND-OR list, where `set -e` does
# not hold: each step is chained.
build() {
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_WERROR=ON &&
    cmake --build build-test
}
# The product as ./demo.sh builds it (Release, in batches) compiles without
# a warning.
release_build="cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVQ_WERROR=ON -DVQ_TESTS=OFF &&
  cmake --build build-release --target vq_product"
run_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-test --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 600
}

stage install tools/install-deps.sh
stage configure+build build
in_background release sh -c "$release_build"
stage tests run_tests
stage "release build" wait_for release
stage "include check" tools/ci/check-includes.sh
stage format tools/ci/check-format.sh
stage "header check" tools/ci/check-headers.py --changed build-test
stage tidy tools/ci/tidy.sh --changed build-test
in_background fuzz_build tools/ci/fuzz.sh --build-only
stage ThreadSanitizer tools/ci/tsan.sh
stage "fuzzers' build" wait_for fuzz_build
stage fuzzers tools/ci/fuzz.sh
