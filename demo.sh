#!/bin/sh
# Installs what is missing, builds the product and runs the main job: the
# recovery engine scans the demo NTFS image, lists what it found (deleted
# items marked) and recovers the files into a folder, then deep-scans a card
# whose file system was wiped.
#   ./demo.sh [IMAGE] [OUTPUT-FOLDER]
set -eu
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVQ_TESTS=OFF >/dev/null
cmake --build build
exec tools/demo/run-demo.sh build "$@"
