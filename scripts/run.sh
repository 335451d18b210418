#!/usr/bin/env bash
# Installs what is missing, builds the optimised application, starts the content-server stand-in with the
# bundled demo content on loopback and runs the application against it; arguments go to the application.
# Set GUIDE_EXTERNAL_SERVER=1 to use a configured content server instead of the stand-in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target guide

export GUIDE_HOME="${GUIDE_HOME:-$PWD/build/demo-home}"
# The in-app browser's engine refuses its own sandbox to the root user.
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_CHROMIUM_FLAGS:-}" ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
fi
mkdir -p "$GUIDE_HOME"

# Without a camera the scan screen walks the demo tour: its frames stand in for the camera and its sensor
# script for location, compass and beacons. A camera, or a source the user chose, is used as it is.
if [ -z "${GUIDE_CAMERA_SOURCE:-}" ] && ! compgen -G "/dev/video*" >/dev/null; then
  export GUIDE_CAMERA_SOURCE="$PWD/demo/tour/frames"
  export GUIDE_SENSOR_SCRIPT="${GUIDE_SENSOR_SCRIPT:-$PWD/demo/tour/sensors.jsonl}"
  # A visitor's slow pan: each piece stays in view for a few seconds, long enough to be searched more than once.
  export GUIDE_CAMERA_FRAME_RATE="${GUIDE_CAMERA_FRAME_RATE:-4}"
fi
# Without a display nobody presses anything and nobody listens: a visitor built into the guide walks the tour,
# and what the guide says goes into a WAV file to be heard later.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export GUIDE_DEMO_WALK="${GUIDE_DEMO_WALK:-1}"
  export GUIDE_AUDIO_OUTPUT_FILE="${GUIDE_AUDIO_OUTPUT_FILE:-$GUIDE_HOME/spoken.wav}"
fi

server_pid=""
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap stop_server EXIT

if [ -z "${GUIDE_EXTERNAL_SERVER:-}" ]; then
  export GUIDE_SOCKET_PORT="${GUIDE_SOCKET_PORT:-36145}"
  node tools/content-server/server.js --port "$GUIDE_SOCKET_PORT" --content demo 2>"$GUIDE_HOME/content-server.log" &
  server_pid=$!
  # The demo stays offline: the stand-in also names the places of its content.
  export GUIDE_GEOCODER_URL="${GUIDE_GEOCODER_URL-http://127.0.0.1:$GUIDE_SOCKET_PORT/reverse}"
  # The stand-in is the admin web host too: an object's link and QR-code page lead to it, and its QR-code pages show
  # the links the guide opens when they are scanned.
  export GUIDE_ADMIN_WEB_HOST="${GUIDE_ADMIN_WEB_HOST:-http://127.0.0.1:$GUIDE_SOCKET_PORT}"
  export GUIDE_PUBLIC_CODE_HOST="${GUIDE_PUBLIC_CODE_HOST:-$GUIDE_ADMIN_WEB_HOST/p}"
fi

# The application is stopped with Ctrl-C or SIGTERM; both end it cleanly, and the stand-in with it. Its exit
# status is the command's: the first wait returns early when a signal arrives, the second one collects it.
build/default/src/guide "$@" &
app_pid=$!
trap 'kill -TERM "$app_pid" 2>/dev/null || true' INT TERM
status=0
wait "$app_pid" || status=$?
if [ "$status" -gt 128 ]; then
  status=0
  wait "$app_pid" || status=$?
fi
exit "$status"
