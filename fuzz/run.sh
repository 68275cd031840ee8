#!/bin/sh
# Runs every fuzz target for SECONDS under ASan+UBSan, seeded from the real assets and the
# shared corpora (the W3C XML suite is unzipped into a temporary folder, never committed).
# Usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]   crashes land in BUILD_DIR/artifacts/<target>/
set -eu
build=$(cd "$1" && pwd); secs=${2:-180}
shift; [ $# -gt 0 ] && shift
targets=${*:-settings strings progress sheet emitter script layout xml actions talescene}
root=$(cd "$(dirname "$0")/.." && pwd); shared="$root/../shared/corpus"
seeds=$(mktemp -d); trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds/w3c" && unzip -q "$shared/xml/xmlts20130923.zip" -d "$seeds/w3c"
for t in settings strings progress sheet emitter script layout xml actions talescene; do mkdir -p "$seeds/$t"; done
find "$seeds/w3c" -name '*.xml' -size -4k | head -300 | while read -r f; do
  for t in strings layout xml; do cp "$f" "$seeds/$t/$(echo "$f" | md5sum | cut -c1-12).xml"; done
done
cp "$root"/fuzz/corpus/xml/* "$seeds/xml/" 2>/dev/null || true
cp "$root"/fuzz/corpus/actions/* "$seeds/actions/"
# Each shipped tale scene, as its own document.
python3 - "$root/assets/library/chispa/book.xml" "$seeds/talescene" <<'PY'
import re, sys
book = open(sys.argv[1], encoding="utf-8").read()
for k, scene in enumerate(re.findall(r"<scene .*?</scene>", book, re.S), 1):
    open(f"{sys.argv[2]}/scene{k}.xml", "w", encoding="utf-8").write(scene)
PY
cp "$root/assets/strings.lan" "$seeds/strings/"
cp "$root"/assets/resource/puzzle/layouts/*.xml "$seeds/layout/"
cp "$shared"/particles/*/*.json "$seeds/emitter/"
find "$shared/spritesheets" "$root/assets" -name '*.json' | while read -r f; do
  n=$(echo "$f" | md5sum | cut -c1-12)
  if grep -q '"frames"' "$f"; then cp "$f" "$seeds/sheet/$n.json"; fi
  if grep -q 'maxParticles' "$f"; then cp "$f" "$seeds/emitter/$n.json"; fi
done
# The settings target's first byte picks the file: even options.cfg, odd taleId.txt.
(printf '\000'; printf '<?xml version="1.0" encoding="UTF-8"?>\n<config>\n  <language>es</language>\n  <textlanguage>en</textlanguage>\n  <voicelanguage>es</voicelanguage>\n  <music>true</music>\n  <voice>false</voice>\n  <text>true</text>\n  <layout>4</layout>\n  <talemode>autoplay</talemode>\n</config>\n') > "$seeds/settings/options"
(printf '\001'; cat "$root/assets/taleId.txt") > "$seeds/settings/taleid"
printf '{"1": 3, "2": 5, "custom": 2}\n' > "$seeds/progress/levels"
printf 'wait 500\ntap 480 666\ndrag 100 200 300 400 300\nkey back\nexpect-scene x\nshot a\n' > "$seeds/script/walk"
rm -f "$build/artifacts/summary.txt"
for t in $targets; do
  mkdir -p "$build/artifacts/$t" "$build/corpus/$t"
  dict=""; case $t in settings|strings|xml) dict="-dict=$root/fuzz/xml.dict";; layout) dict="-dict=$root/fuzz/layout.dict";; actions) dict="-dict=$root/fuzz/actions.dict";; talescene) dict="-dict=$root/fuzz/xml.dict";; esac
  (cd "$build/artifacts/$t" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$build/${t}_fuzz" $dict -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
      -close_fd_mask=1 -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "$seeds/$t" \
      > "$build/artifacts/$t/log.txt" 2>&1 && rc=0 || rc=$?; echo "$t exit $rc" >> "$build/artifacts/summary.txt") &
done
wait
grep -h -E "^#[0-9]+ *DONE|Done [0-9]+ runs" "$build"/artifacts/*/log.txt || true
cat "$build/artifacts/summary.txt"
