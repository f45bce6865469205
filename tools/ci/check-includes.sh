#!/bin/sh
# The layer rules: each top-level folder's layer.txt is an allow list of what
# its files may include and its CMake targets may link, whether they may
# include the OS's own headers, and where threads may start
# (tools/ci/check_layers.py reads them; docs/architecture.md shows the same
# table). Prints each offending line or link; fails when there is one.
set -eu
exec python3 "$(dirname "$0")/check_layers.py" "$@"
