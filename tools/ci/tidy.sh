#!/bin/sh
# clang-tidy over the engine's own sources (tests and test support left out)
# with the checks of .clang-tidy; any finding fails. Needs a configured build
# folder with compile_commands.json (the first argument, default build-test).
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build-test}
jobs=$(nproc 2>/dev/null || echo 2)
files=$(find engine -name '*.cpp' ! -name '*_test.cpp' ! -name '*_test_support.cpp' ! -path 'engine/testing/*' | sort)
# shellcheck disable=SC2086
run-clang-tidy-14 -p "$build" -j "$jobs" -quiet $(printf '%s\n' $files | sed "s|^|$(pwd)/|; s|\.|\\\\.|g; s|$|\$|")
