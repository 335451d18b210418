#!/usr/bin/env bash
# Installs every Debian package (and the npm packages of the server stand-in) that the project
# builds, tests and runs with. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git
  # Qt 6.4: core, widgets, multimedia, positioning, websockets, webengine, offscreen platform
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-multimedia-dev qt6-positioning-dev libqt6positioning6-plugins
  qt6-websockets-dev qt6-webengine-dev
  # artwork: the icon theme, the flags, and the SVG image and icon plugins of Qt 6 that draw both; the colour
  # emoji font that draws the flags written as text (a language's flag in the lists of spoken texts)
  breeze-icon-theme iso-flags-svg libqt6svg6 fonts-noto-color-emoji
  # recognition, codes, speech, audio codecs, geodesy
  libopencv-dev libzbar-dev libespeak-ng-dev espeak-ng-data
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libgeographiclib-dev
  # tests and benchmarks (locales: the definitions a test compiles a comma-decimal locale from; dbus-daemon: a
  # session bus of the tests' own, with a screen saver stand-in on it; iproute2: the loopback of the network the
  # suite runs in, where the default server ports are watched)
  libgtest-dev libgmock-dev libbenchmark-dev locales dbus-daemon iproute2
  # the tests' on-screen keyboard, an input method plugin written against Qt's platform abstraction
  qt6-base-private-dev
  # server stand-in
  nodejs
  # the demo content's generator (scripts/make-demo.py)
  python3-opencv python3-numpy
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Again whenever the lock changed since the packages were installed: a clone that pulled a new package needs it.
lock=tools/content-server/package-lock.json
installed=tools/content-server/node_modules/.package-lock.json
if [ -f "$lock" ] && { [ ! -f "$installed" ] || [ "$lock" -nt "$installed" ]; }; then
  (cd tools/content-server && npm ci --no-audit --no-fund --loglevel=error)
fi
