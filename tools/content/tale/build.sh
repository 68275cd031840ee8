#!/usr/bin/env bash
# Regenerates the tale's texts: taleId.txt, library/chispa/book.xml, the text panel,
# the bundled fonts with their table, and strings.lan. Deterministic and idempotent.
set -euo pipefail
cd "$(dirname "$0")/../../.."
python3 tools/content/tale/build.py
