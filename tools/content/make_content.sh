#!/usr/bin/env bash
# Regenerates everything in assets/ from the generators under tools/content/ and tools/layoutgen.
# The outputs are committed; building and running the app never needs this.
set -euo pipefail
cd "$(dirname "$0")/../.."
start=$(date +%s)
for area in art ui tale sound icon; do
  if [[ -x tools/content/$area/build.sh ]]; then
    t0=$(date +%s)
    echo "content: $area"
    bash tools/content/$area/build.sh
    echo "content: $area took $(( $(date +%s) - t0 )) s"
  fi
done
if [[ -x build/tools/layoutgen/layoutgen ]] || [[ -f tools/layoutgen/CMakeLists.txt ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target layoutgen -j "$(nproc)" >/dev/null
  echo "content: layouts"
  ./build/tools/layoutgen/layoutgen --out assets/resource/puzzle
fi
echo "content: done in $(( $(date +%s) - start )) s; assets/ is $(du -sh assets | cut -f1)"
