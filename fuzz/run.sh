#!/bin/sh
# Runs every fuzz target for SECONDS under ASan+UBSan, seeded from the real assets and the
# shared corpora (the W3C XML suite is unzipped into a temporary folder, never committed).
# Usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]   findings land in BUILD_DIR/artifacts/<target>/;
# prints a table of executions and findings and exits non-zero when anything was found.
set -eu
build=$(cd "$1" && pwd); secs=${2:-180}
shift; [ $# -gt 0 ] && shift
targets=${*:-settings strings progress sheet emitter script layout xml actions talescene feed photo}
root=$(cd "$(dirname "$0")/.." && pwd); shared="$root/../shared/corpus"
seeds=$(mktemp -d); trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds/w3c" && unzip -q "$shared/xml/xmlts20130923.zip" -d "$seeds/w3c"
for t in settings strings progress sheet emitter script layout xml actions talescene feed photo; do mkdir -p "$seeds/$t"; done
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
# The sample banner feed, behind the two bytes that pick the language and the store.
(printf '\001\000'; cat "$root/tools/feed/site/quillabee/morvantas/chispa.xml") > "$seeds/feed/sample"
cp "$root"/assets/resource/puzzle/layouts/*.xml "$seeds/layout/"
# Small pictures of the app's own, PNG and JPEG, for the photo loader.
find "$root/assets" \( -name '*.png' -o -name '*.jpg' \) -size -24k | head -40 | while read -r f; do
  cp "$f" "$seeds/photo/$(echo "$f" | md5sum | cut -c1-12)"
done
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
# Numbers at the edges in every target's seeds: huge, negative, fractional, hexadecimal and
# exponent forms, and the values that once reached a cast unchecked.
extremes="1e300 -1e300 2E22 3e9 1e10 -7 0.5 -0.5 49153 7776482582 71582788000 1e12 18446744073709551617 0x7FFFFFFF 0x$(printf 'F%.0s' $(seq 300))"
k=0
for v in $extremes; do
  k=$((k + 1))
  printf '{"1": %s, "custom": %s}\n' "$v" "$v" > "$seeds/progress/extreme$k"
  printf 'wait %s\ntap %s 1\ndrag 1 2 %s 4 %s\n' "$v" "$v" "$v" "$v" > "$seeds/script/extreme$k"
  printf '<layout><puzzle rows="%s" columns="%s" initscale="%s"><pieces><item left="%s" top="1" width="%s" height="10"/></pieces></puzzle><piecesbox top="%s" left="0" width="100" height="10"/></layout>\n' \
    "$v" "$v" "$v" "$v" "$v" "$v" > "$seeds/layout/extreme$k.xml"
  printf '<scene id="1"><layer><item type="animation" id="a" framessecond="%s"><sequences><sequence name="s" sheet="x" start="%s" framecount="%s" loopcount="%s"/></sequences></item><item type="simpletext" id="t" width="%s" fontsize="%s"/><item type="textfield" id="f" maxchars="%s" width="10" height="10"/></layer></scene>\n' \
    "$v" "$v" "$v" "$v" "$v" "$v" "$v" > "$seeds/talescene/extreme$k.xml"
  printf '{"maxParticles": %s, "startParticleSize": %s, "blendFuncSource": %s, "blendFuncDestination": %s, "particleLifespan": %s, "duration": -1}\n' \
    "$v" "$v" "$v" "$v" "$v" > "$seeds/emitter/extreme$k.json"
  printf '{"frames": [{"filename": "a", "frame": {"x": %s, "y": 0, "w": %s, "h": 4}}], "meta": {"size": {"w": %s, "h": 4}}}\n' \
    "$v" "$v" "$v" > "$seeds/sheet/extreme$k.json"
  (printf '\000'; printf '<config><layout>%s</layout><music>%s</music></config>\n' "$v" "$v") > "$seeds/settings/extreme$k"
  printf '<item x="%s" width="%s">%s</item>\n' "$v" "$v" "$v" > "$seeds/xml/extreme$k.xml"
  printf 'playSound(%s,%s)\n' "$v" "$v" > "$seeds/actions/extreme$k.txt"
done
# Each target's dictionary is its format's keys plus the edge numbers.
dicts=$(mktemp -d); trap 'rm -rf "$seeds" "$dicts"' EXIT
dictOf() {
  case $1 in settings) echo settings.dict xml.dict;; strings|xml|feed) echo xml.dict;; layout) echo layout.dict;;
    actions) echo actions.dict;; talescene) echo talescene.dict xml.dict;; progress) echo progress.dict;;
    emitter) echo emitter.dict;; sheet) echo sheet.dict;; script) echo script.dict;; *) ;; esac
}
# Every target runs in fork mode so a crash, a timeout or an out-of-memory is kept as a
# finding and the run goes on; at most FUZZ_JOBS targets at once on a shared machine.
jobs=${FUZZ_JOBS:-4}
for t in $targets; do
  mkdir -p "$build/artifacts/$t" "$build/corpus/$t"
  rm -f "$build/artifacts/$t"/crash-* "$build/artifacts/$t"/oom-* "$build/artifacts/$t"/timeout-* "$build/artifacts/$t"/leak-*
  for d in $(dictOf "$t"); do cat "$root/fuzz/$d"; done > "$dicts/$t.dict"
  cat "$root/fuzz/numbers.dict" >> "$dicts/$t.dict"
  while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 1; done
  # The emitter's worst case is a picture per particle: its own tighter memory bound makes a
  # runaway allocation a finding long before the machine feels it.
  limits="-rss_limit_mb=2048 -malloc_limit_mb=1024"; [ "$t" = emitter ] && limits="-rss_limit_mb=1024 -malloc_limit_mb=256"
  (cd "$build/artifacts/$t" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$build/${t}_fuzz" -dict="$dicts/$t.dict" -max_total_time="$secs" -timeout=10 $limits \
      -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
      -close_fd_mask=1 -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "$seeds/$t" \
      > "$build/artifacts/$t/log.txt" 2>&1 || true) &
done
wait
# The table: executions (the last count the fuzzer printed) and findings kept as files.
printf '%-10s %12s %8s  %s\n' target executions findings "kept in $build/artifacts/<target>/"
total=0
for t in $targets; do
  runs=$(grep -oE '^#[0-9]+' "$build/artifacts/$t/log.txt" | tail -n 1 | tr -d '#')
  found=$(find "$build/artifacts/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'oom-*' -o -name 'timeout-*' -o -name 'leak-*' \) | wc -l)
  total=$((total + found))
  printf '%-10s %12s %8s  %s\n' "$t" "${runs:-?}" "$found" \
    "$(find "$build/artifacts/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'oom-*' -o -name 'timeout-*' -o -name 'leak-*' \) -printf '%f ' | cut -c1-60)"
done
[ "$total" -eq 0 ]
