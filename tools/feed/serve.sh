#!/usr/bin/env bash
# Serves the sample banner feed on 127.0.0.1 and starts the app pointed at it, so the
# promotions screen can be seen filled. Extra arguments go to the app, e.g.
#   tools/feed/serve.sh --lang de --store apple --device 1536x2048
# FABULA_BIN picks the program (default: build/fabula, built by `make run`), FEED_PORT the
# port (default: a free one). The server stops when the app ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="${FABULA_BIN:-$root/build/fabula}"
[[ -x "$bin" ]] || { echo "serve.sh: $bin not found; build the app first (make run) or set FABULA_BIN" >&2; exit 1; }

port="${FEED_PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}"
base="http://127.0.0.1:$port/"

# The feed names its pictures by full address, so the served copy carries this one.
site="$(mktemp -d "${TMPDIR:-/tmp}/fabula-feed.XXXXXX")"
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  rm -rf "$site"
}
trap cleanup EXIT
cp -R "$here/site/." "$site/"
feed="$site/quillabee/morvantas/chispa.xml"
sed "s|@BASE@|$base|g" "$here/site/quillabee/morvantas/chispa.xml" > "$feed"

python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.1
done
echo "serve.sh: the sample feed is at ${base}quillabee/morvantas/chispa.xml"
"$bin" --feed-base "$base" "$@"
