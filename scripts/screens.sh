#!/usr/bin/env bash
# Builds, runs the screen tests and leaves a picture of every screen state they show in build/screens/,
# named <Screen>-<state>-<width>x<height>.png, at the phone sizes the guide supports, and the demo tour.
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p build
log="$PWD/build/screens.log"
if ! { cmake --preset default && cmake --build --preset default -j3; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "The build failed (see $log)"
  exit 1
fi
out="$PWD/build/screens"
rm -rf "$out"
mkdir -p "$out"

# The screen tests print much that is expected (warnings of the offscreen platform, the guide's own log): it
# goes into the log file, and each program's result is summed up in one line.
failed=0
run() {
  local name="$1"
  shift
  echo "=== $name" >>"$log"
  if GUIDE_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen "$@" --gtest_brief=1 >>"$log" 2>&1; then
    echo "$name: passed"
  else
    echo "$name: FAILED (see $log)"
    failed=1
  fi
}
for program in guide_platform_tests guide_ui_tests guide_playback_tests; do
  run "$program" "build/default/tests/$program"
done
# The demo as the application shows it: the home filled with the museum and the objects near by, and the
# tour step by step, tour-<step>-scan and tour-<step>-presented.
run "the demo tour" build/default/tests/guide_app_tests \
  --gtest_filter='AppStartupTest.TheHomeFillsWithTheMuseumAndShowsTheObjectsNearBy:AppStartupTest.TheGuideWalks*'
# A curator authoring a new piece on the demo content, step by step: authoring-<step>.
run "the authoring road" build/default/tests/guide_app_tests --gtest_filter='AuthoringEndToEndTest.*'
echo "Pictures: $out ($(find "$out" -name '*.png' | wc -l)); log: $log"
exit "$failed"
