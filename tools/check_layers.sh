#!/usr/bin/env bash
# The engine's folders in layers, lowest first. A file may include headers of its own folder
# and of the layers below its own; folders that share a layer know nothing of each other,
# except folders joined by "+", which are one unit (display objects draw through the renderer,
# and the renderer draws display objects). Nothing in src/engine includes the app (src/app).
# Prints every offending include and fails when there is one.
#
#   core               clock, timers, events, lifetimes, log, random, bounded numbers, files
#   display+render     display objects, images, text; the renderer, textures, capture
#   scene tween        the scene manager; tweens and ease curves
#   runtime            the runtime's frame step (clock, timers, tweens, scenes) and the
#                      display configuration in force
#   input sprites particles audio net
#   system             device facts, alerts, addresses, photos and camera, usage events
#   widget             scroll view, button, text field, drawn alerts
#   app                the frame, the window loop, the harness, launch options, services
set -u
LAYERS=(
  "core"
  "display+render"
  "scene tween"
  "runtime"
  "input sprites particles audio net"
  "system"
  "widget"
  "app"
)

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
engine="$root/src/engine"
[ -d "$engine" ] || { echo "check_layers: no $engine"; exit 2; }

declare -A layer unit
for i in "${!LAYERS[@]}"; do
  for u in ${LAYERS[$i]}; do
    for f in ${u//+/ }; do
      layer[$f]=$i
      unit[$f]=$u
    done
  done
done

bad=0
for dir in "$engine"/*/; do
  folder=$(basename "$dir")
  if [ -z "${layer[$folder]:-}" ]; then
    echo "src/engine/$folder/ has no layer: add it to tools/check_layers.sh"
    bad=1
  fi
done

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  include=${rest#*:}
  rel=${file#"$root"/}
  from=$(basename "$(dirname "$file")")
  if [[ $include =~ \"app/ ]]; then
    echo "$rel:$line: the engine includes the app: $include"
    bad=1
    continue
  fi
  [[ $include =~ \"engine/([a-z0-9_]+)/ ]] || continue
  to=${BASH_REMATCH[1]}
  [ "$from" = engine ] && continue  # engine.h names everything the app may use
  [ "$from" = "$to" ] && continue
  [ -n "${layer[$from]:-}" ] && [ -n "${layer[$to]:-}" ] || continue  # reported above
  if (( layer[$to] > layer[$from] )); then
    echo "$rel:$line: $from/ includes $to/, a layer above it: $include"
    bad=1
  elif (( layer[$to] == layer[$from] )) && [ "${unit[$to]}" != "${unit[$from]}" ]; then
    echo "$rel:$line: $from/ includes $to/ of its own layer: $include"
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$engine" --include='*.h' --include='*.cpp')

if (( bad )); then
  echo "check_layers: the engine's layering is broken (see the layers in tools/check_layers.sh)"
  exit 1
fi
echo "check_layers: the engine's folders keep their layers"
