#!/bin/sh
# Installs what is missing, builds the product (Release) and shows it:
# Vaultiq on the demo media (tools/demo/run-demo.sh says how, with a display
# and without one).
#   ./demo.sh [IMAGE]
# The build prints a line per stage and a progress count; its whole output
# goes to build/demo-build.log, whose end is shown when a stage fails.
set -eu
cd "$(dirname "$0")"
build=build
mkdir -p "$build"
log="$(pwd)/$build/demo-build.log"
: > "$log"

fail() {
  echo " failed" >&2
  echo "The last lines of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}

printf 'Installing the Debian packages that are missing...'
tools/install-deps.sh >> "$log" 2>&1 || fail
echo " done"
printf 'Configuring a Release tree in %s/...' "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >> "$log" 2>&1 || fail
echo " done"
echo "Building the product and the demo's driver (the compiler's output: $log)"
cmake --build "$build" --target vq_product vq_uidriver >> "$log" 2>&1 &
builder=$!
# Ninja's "[done/total]" lines, as a count that moves in place on a terminal
# and as a line every tenth of the way otherwise.
shown="" tenth=-1
while kill -0 "$builder" 2>/dev/null; do
  now=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" 2>/dev/null | tail -n 1 | tr -d '[]' || true)
  if [ -n "$now" ] && [ "$now" != "$shown" ]; then
    done_steps=${now%/*} total=${now#*/}
    if [ -t 1 ]; then
      printf '\r  %s of %s steps ' "$done_steps" "$total"
    elif [ $((done_steps * 10 / total)) != "$tenth" ]; then
      tenth=$((done_steps * 10 / total))
      echo "  $done_steps of $total steps"
    fi
    shown=$now
  fi
  sleep 2
done
status=0
wait "$builder" || status=$?
[ -t 1 ] && [ -n "$shown" ] && echo
[ "$status" = 0 ] || fail
echo "Built: $build/bin"
echo
exec tools/demo/run-demo.sh "$build" "$@"
