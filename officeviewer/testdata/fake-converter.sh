#!/bin/sh
# Stands in for LibreOffice in the plug-in's tests. It writes what it was
# given into the folder $VQ_FAKE_LOG: its arguments (one a line), its TMPDIR,
# a copy of the document with its mode, and the profile settings it found.
# Its work runs in a child process, as the real converter's does: it sleeps
# $VQ_FAKE_SLEEP seconds there (default 0), then copies $VQ_FAKE_PDF (when
# set) into the output folder under the document's name.
set -eu
log=$VQ_FAKE_LOG
: > "$log/arguments"
outdir="" document="" profile=""
previous=""
for argument in "$@"; do
  printf '%s\n' "$argument" >> "$log/arguments"
  case "$argument" in
    -env:UserInstallation=file://*) profile=${argument#-env:UserInstallation=file://} ;;
  esac
  [ "$previous" = "--outdir" ] && outdir=$argument
  previous=$argument
  document=$argument
done
printf '%s\n' "${TMPDIR:-}" > "$log/tmpdir"
cp "$document" "$log/document"
stat -c '%a' "$document" > "$log/document-mode"
cp "$profile/user/registrymodifications.xcu" "$log/profile.xcu"
sleep "${VQ_FAKE_SLEEP:-0}" &
wait
if [ -n "${VQ_FAKE_PDF:-}" ]; then
  name=$(basename "$document")
  mkdir -p "$outdir"
  cp "$VQ_FAKE_PDF" "$outdir/${name%.*}.pdf"
fi
