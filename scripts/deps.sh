#!/usr/bin/env bash
# Installs the Debian packages Fabula needs to build, run and test.
# Idempotent: only missing packages are installed. Pass "content" to also
# install the tools that regenerate assets/ (never needed to build or run).
set -euo pipefail

BUILD_PKGS=(cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libmpg123-dev
  libsdl2-ttf-dev libcurl4-openssl-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libbenchmark-dev xvfb xauth openssl python3 zlib1g-dev fonts-dejavu-core)
CONTENT_PKGS=(python3 librsvg2-bin imagemagick espeak-ng lame sox fluidsynth
  fluid-soundfont-gm abcmidi fonts-dejavu-core fonts-dejavu-extra fonts-comfortaa
  fonts-quicksand fonts-sil-andika)

want=("${BUILD_PKGS[@]}")
if [[ "${1:-}" == "content" ]]; then want+=("${CONTENT_PKGS[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then SUDO="sudo"; else
    echo "deps: missing packages (${missing[*]}) and no root rights; install them with apt-get" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -qq >/dev/null || ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "deps: could not install ${missing[*]} through apt-get; install them by hand" >&2
  exit 1
fi
