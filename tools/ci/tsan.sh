#!/bin/sh
# The tests that run threads of their own (vq_add_test ... THREADED), built
# with ThreadSanitizer in a tree of their own (build-tsan) that compiles only
# what they need, then run; any report fails.
set -eu
cd "$(dirname "$0")/../.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQ_TSAN=ON -DVQ_WERROR=ON >/dev/null
cmake --build build-tsan --target vq_threaded_tests
# A thread joining itself is refused by the C library (the test checks the
# error), but ThreadSanitizer's own pthread_join aborts on it first; and a
# program's own crash handler never runs under it, which takes the fault
# signals first. The browser tests run Qt WebEngine in the host, whose
# threads and locks (Qt's and Chromium's, not built with it) it cannot see.
# The page host's megabyte calls and floods test bounds, not threads (the
# dispatcher's refusals between threads have cases of their own here), and
# take a minute and a half of a two-processor run under ThreadSanitizer.
# Those cases are left out by name: for CTest where a program registers each
# case, for GoogleTest where a program runs whole (a case's own filter wins
# over the environment's).
huge=PageWindowsOnPageHost.APagesHugeCallsFloodsAndAnswersLeaveTheHostConnected
skip="WorkerQueue.JoinFromTheWorkerItselfThrows:PageHostCrash.*:$huge"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tools/ci/tsan-suppressions.txt \
  GTEST_FILTER="-$skip" \
  ctest --test-dir build-tsan -L threads -LE browser \
  -E "^(WorkerQueue\.JoinFromTheWorkerItselfThrows|PageHostCrash\..*|$huge)\$" \
  --output-on-failure -j "$jobs" --timeout 900
