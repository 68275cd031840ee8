#!/usr/bin/env bash
# Draws every tale scene with the app itself (the headless end-to-end test that shoots them)
# and lays the phone's pictures out as one contact sheet: docs/tale_app.jpg.
# Usage: tools/docs/tale_contact_sheet.sh [BUILD_DIR]   (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target test_e2e -j "$(nproc)"
(cd "$root" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/tests/test_e2e" \
  --gtest_filter='TaleEndToEnd.EveryTaleSceneIsDrawnOnThreeScreenShapes')
shots="$build/test-out/test_e2e/TaleEndToEnd_EveryTaleSceneIsDrawnOnThreeScreenShapes"
command -v montage >/dev/null || bash "$root/scripts/deps.sh" content
montage "$shots"/750x1334_scene*.png -resize 240x -tile 5x -geometry +6+6 -background "#2b2140" -quality 85 \
  "$root/docs/tale_app.jpg"
echo "wrote docs/tale_app.jpg from $shots"
