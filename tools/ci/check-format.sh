#!/bin/sh
# Every tracked C++ source and header is formatted as .clang-format says.
# Prints the first places where each file differs and fails when one does;
# changes nothing (`clang-format -i FILE` formats a file). With arguments,
# checks those files only.
#
# --changed checks only the lines changed since the commit recorded in
# tools/ci/format-base (test.sh's stage): the tree is not formatted as a
# whole yet, and formatting it would rewrite files other branches are
# editing. The lines anyone writes must be formatted (`git clang-format`
# formats just those); files keep their other lines until the tree is
# formatted in one commit of its own, after which the base file and this
# option can go.
set -eu
cd "$(dirname "$0")/../.."
format=$(command -v clang-format-14 || command -v clang-format)

if [ "${1:-}" = --changed ]; then
  base=$(cat tools/ci/format-base)
  if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
    echo "the recorded base $base is not in this clone's history (fetch it, or run without --changed)" >&2
    exit 1
  fi
  diff=$(git clang-format --binary "$format" --extensions cpp,h --diff "$base" --)
  case $diff in
    diff*)
      printf '%s\n' "$diff"
      echo "lines changed since $base differ from .clang-format (git clang-format $base formats them)" >&2
      exit 1
      ;;
  esac
  echo "every line changed since $base is formatted as .clang-format says"
  exit 0
fi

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
