#!/usr/bin/env bash
# Regenerates the screen description files and the interface art in assets/, draws the layout
# previews into docs/screens/ and checks the result (the check's verdict is this script's).
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
cd "$(dirname "$0")"
python3 build.py
python3 preview.py
python3 check.py
python3 check.py --selftest
