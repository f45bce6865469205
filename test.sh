#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and runs every test (the
# demo's whole path under Xvfb among them); then the checks: the product's
# compiles in Release with warnings as errors, the include rules, the layout
# of every source, every header compiling on its own and clang-tidy on the
# production sources, the Release compiles, headers and tidy each over what a
# change since its last clean full run reaches (tools/ci/release-base,
# header-base, tidy-base: what reads a changed file, generated header or
# system header, what a build file gave other flags; everything under another
# compiler or when a package adds or removes headers), the threaded tests
# under ThreadSanitizer and a bounded run of each fuzzer. Prints the time of each
# stage (wall clock and processor time of all its processes) as it ends, and
# all of them at the end, also when a stage fails.
set -eu
cd "$(dirname "$0")"
export VQ_CI=1  # a test fails, not skips, for want of what the install stage installs

times_file=$(mktemp)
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
  rm -f "$times_file"
  printf '\nstage times (wall, processor):%b\n' "$summary"
  exit $status
}
trap finish EXIT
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

# Stage commands are functions run in an AND-OR list, where `set -e` does
# not hold: each step is chained.
build() {
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_WERROR=ON &&
    cmake --build build-test
}
run_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-test --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 600
}

stage install tools/install-deps.sh
stage configure+build build
stage tests run_tests
stage "release build" tools/ci/release-build.py --changed
stage "include check" tools/ci/check-includes.sh
stage format tools/ci/check-format.sh
stage "header check" tools/ci/check-headers.py --changed build-test
stage tidy tools/ci/tidy.sh --changed build-test
stage ThreadSanitizer tools/ci/tsan.sh
stage fuzzers tools/ci/fuzz.sh
