#!/usr/bin/env bash
# Draws the tale's pictures and the mascot into assets/, checks them against manifest.json
# and renders docs/contact_sheet.png. Same inputs, same files: safe to run again at any time.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
python3 "$here/build.py"
python3 "$here/check.py"

# The contact sheet: the fifteen puzzle pictures, their thumbnails and the mascot's frames.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tale="$root/assets/library/chispa"
common="$root/assets/resource/common"
label=(-font DejaVu-Sans -pointsize 13 -background '#2a2150' -fill '#fff3d6')
pages=() thumbs=()
for k in $(seq 1 15); do pages+=("$tale/page$k.jpg"); thumbs+=("$tale/thumbnails/page$k.png"); done
montage "${label[@]}" "${pages[@]}" -tile 5x3 -geometry 226x320+8+8 "$tmp/pages.png"
montage "${label[@]}" "${thumbs[@]}" -tile 8x2 -geometry 181x257+3+3 "$tmp/thumbs.png"
for sheet in dragon_idle dragon_cheer; do
  # one picture per frame, cut where the frame data says
  frames=()
  while read -r name geom; do
    convert "$common/$sheet.png" -crop "$geom" +repage "$tmp/$sheet-$name.png"
    frames+=("$tmp/$sheet-$name.png")
  done < <(python3 -c 'import json,sys
for fr in json.load(open(sys.argv[1]))["frames"]:
    r = fr["frame"]; print(fr["filename"], "%dx%d+%d+%d" % (r["w"], r["h"], r["x"], r["y"]))' "$common/$sheet.json")
  montage "${label[@]}" "${frames[@]}" -tile "${#frames[@]}x1" -geometry 150x170+4+4 "$tmp/$sheet.png"
done
montage "${label[@]}" "$common/dragonpopup.png" "$common/dragonseyes.png" "$tale/cover.png" \
  "$tale/headerimage.png" "$common"/logo_{es,en,fr,de,it}.png -tile 9x1 -geometry +8+8 "$tmp/extras.png"
mkdir -p "$root/docs"
convert -background '#2a2150' "$tmp/pages.png" "$tmp/thumbs.png" "$tmp/dragon_idle.png" "$tmp/dragon_cheer.png" \
  "$tmp/extras.png" -gravity center -append -depth 8 -strip -define png:exclude-chunks=date,time \
  "$root/docs/contact_sheet.png"
echo "art: pictures built and checked; docs/contact_sheet.png written"
