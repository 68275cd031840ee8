#!/usr/bin/env bash
# Draws the app's icon from the mascot into packaging/icons/hicolor/ (scalable and every size
# the desktop entry's icon is looked up at). Same inputs, same files.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
python3 "$here/build.py" "$root/packaging/icons/hicolor"
echo "icon: packaging/icons/hicolor written"
