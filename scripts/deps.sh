#!/usr/bin/env bash
# Installs the Debian packages Fabula needs to build, run and test.
# Idempotent: only missing packages are installed. Pass "content" to also
# install the tools that regenerate assets/ (never needed to build or run), or
# "fuzz" for clang with libFuzzer and its sanitizers (make fuzz).
set -euo pipefail

BUILD_PKGS=(cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libmpg123-dev
  libsdl2-ttf-dev libcurl4-openssl-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libbenchmark-dev xvfb xauth openbox openssl python3 zlib1g-dev fonts-dejavu-core
  libexif-dev libjpeg62-turbo-dev libpng-dev libv4l-dev libsoundtouch-dev
  desktop-file-utils appstream dpkg-dev file)
CONTENT_PKGS=(python3 librsvg2-bin imagemagick espeak-ng lame sox fluidsynth
  fluid-soundfont-gm abcmidi fonts-dejavu-core fonts-dejavu-extra fonts-comfortaa
  fonts-quicksand fonts-sil-andika)

want=("${BUILD_PKGS[@]}")
FUZZ_PKGS=(clang)
if [[ "${1:-}" == "content" ]]; then want+=("${CONTENT_PKGS[@]}"); fi
if [[ "${1:-}" == "fuzz" ]]; then want+=("${FUZZ_PKGS[@]}"); fi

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

# Another apt run (an unattended upgrade, a second terminal) may hold the package locks for a
# while: wait for it rather than fail at once. DEPS_LOCK_WAIT sets how long, in seconds.
LOCK_WAIT=${DEPS_LOCK_WAIT:-300}
lock_held() {
  local f inode
  for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock; do
    inode=$(stat -c %i "$f" 2>/dev/null) || continue
    grep -q ":${inode} " /proc/locks 2>/dev/null && return 0
  done
  return 1
}
if lock_held; then
  echo "deps: another apt run holds the package lock; waiting up to ${LOCK_WAIT} s for it"
  waited=0
  while lock_held && ((waited < LOCK_WAIT)); do
    sleep 2
    waited=$((waited + 2))
  done
  if lock_held; then
    echo "deps: the package lock is still held after ${LOCK_WAIT} s; run this again once the other apt run is done" >&2
    exit 1
  fi
fi
# apt waits on its own too, should the lock be taken again between the check and the call.
APT=(apt-get -o "DPkg::Lock::Timeout=${LOCK_WAIT}")
if ! $SUDO "${APT[@]}" update -qq >/dev/null || ! $SUDO "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "deps: could not install ${missing[*]} through apt-get; install them by hand" >&2
  exit 1
fi
