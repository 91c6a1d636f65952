#!/usr/bin/env bash
# Installs the Debian packages that building and testing the game need, and any packages named as
# arguments (a stage's own extras: tools/fuzz.sh asks for clang and its sanitizer runtimes).
# Idempotent: returns at once when everything is present. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  clang-format clang-tidy
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libsndfile1-dev
  libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev
  libbullet-dev librecast-dev
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core
  nlohmann-json3-dev libglm-dev libstb-dev
  libcurl4-openssl-dev libssl-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  xvfb xauth locales
  xdotool x11-apps python3 python3-numpy
  tiled librsvg2-bin
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  # dpkg-query prints "install ok installed" only for a fully installed package.
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

# A comma-decimal locale lets the tests prove that number text does not depend on the locale.
need_locale=0
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  need_locale=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ]; then
  exit 0
fi

[ ${#missing[@]} -gt 0 ] && echo "install-deps: installing ${#missing[@]} package(s): ${missing[*]}"

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run=(sudo -n)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  run=(sudo)
else
  echo "install-deps: these packages are missing and I can neither run as root nor use sudo:" >&2
  echo "  ${missing[*]}" >&2
  echo "install-deps: ask an administrator to run, as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  "${run[@]}" apt-get update -q
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  echo "install-deps: generating the de_DE.UTF-8 locale (used by the tests)"
  "${run[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
