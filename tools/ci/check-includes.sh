#!/bin/sh
# The layering rules, read from the #include lines:
#   - platform/ includes nothing above it: every project header it includes
#     is under platform/ (or generated beside it, without a folder);
#   - engine/ includes nothing of the main program (mainapp/).
# Prints each offending line; fails when there is one.
set -eu
cd "$(dirname "$0")/../.."
status=0
# A quoted include with a folder that is not platform/.
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' platform --include='*.h' --include='*.cpp' --include='*.in' |
  grep -vE '#[[:space:]]*include[[:space:]]*"platform/'; then
  echo "platform/ must include only platform/ headers" >&2
  status=1
fi
if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]mainapp/' engine --include='*.h' --include='*.cpp'; then
  echo "engine/ must not include mainapp/ headers" >&2
  status=1
fi
exit $status
