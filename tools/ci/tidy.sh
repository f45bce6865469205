#!/bin/sh
# clang-tidy over every production source (tests, test support and fuzz
# targets left out) with the checks of .clang-tidy; any finding fails. Needs
# a configured build folder with compile_commands.json (the first argument
# after the option, default build-test); results are cached outside the tree.
# --changed checks only what changed since tools/ci/tidy-base (test.sh's
# stage); --record-base checks everything and moves that base (tools/ci/tidy.py).
set -eu
cd "$(dirname "$0")/../.."
exec python3 tools/ci/tidy.py "$@"
