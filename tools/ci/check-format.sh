#!/bin/sh
# Every tracked C++ source and header is formatted as .clang-format says.
# Prints the first places where each file differs and fails when one does;
# changes nothing (`clang-format -i FILE` formats a file). With arguments,
# checks those files only.

set -eu
cd "$(dirname "$0")/../.."
format=$(command -v clang-format-14 || command -v clang-format)

jobs=$(nproc 2>/dev/null || echo 2)
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Batches in parallel, each writing a report of its own.
if [ $# -gt 0 ]; then
  printf '%s\0' "$@"
else
  git ls-files -z -- '*.cpp' '*.h'
fi | xargs -0 -r -P "$jobs" -n 50 sh -c \
  'f=$1; shift; "$f" --style=file --dry-run --Werror --ferror-limit=3 "$@" >"$(mktemp -p "$0")" 2>&1 || true' \
  "$reports" "$format"
cat "$reports"/* 2>/dev/null
differ=$(cat "$reports"/* 2>/dev/null | grep -E '^[^ ]+:[0-9]+:[0-9]+: error: ' | cut -d: -f1 | sort -u | wc -l)
if [ "$differ" != 0 ]; then
  echo "$differ files differ from .clang-format (clang-format -i FILE formats one)" >&2
  exit 1
fi
echo "every file is formatted as .clang-format says"
