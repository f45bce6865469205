#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and runs every test; then
# the checks of the code's habits: the include rules, clang-tidy on the engine,
# the threaded tests under ThreadSanitizer and a bounded run of each fuzzer.
set -eu
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_WERROR=ON
cmake --build build-test
jobs=$(nproc 2>/dev/null || echo 2)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 600
tools/ci/check-includes.sh
tools/ci/tidy.sh build-test
tools/ci/tsan.sh
tools/ci/fuzz.sh
