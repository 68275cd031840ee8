#!/usr/bin/env bash
# Regenerates every sound in assets/ (app-wide sounds, the tale's music, ambience, effects
# and narration) and tools/content/sound/durations.json. Deterministic: same inputs, same files.
set -euo pipefail
cd "$(dirname "$0")/../../.."
python3 tools/content/sound/build.py
