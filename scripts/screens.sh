#!/usr/bin/env bash
# Builds, runs the screen tests and leaves a picture of every screen state they show in build/screens/,
# named <Screen>-<state>-<width>x<height>.png, at the phone sizes the guide supports, and the demo tour.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default
cmake --build --preset default -j3
out="$PWD/build/screens"
rm -rf "$out"
mkdir -p "$out"
for program in guide_platform_tests guide_ui_tests guide_playback_tests; do
  GUIDE_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen "build/default/tests/$program" --gtest_brief=1
done
# The demo as the application shows it: the home filled with the museum and the objects near by, and the
# tour step by step, tour-<step>-scan and tour-<step>-presented.
GUIDE_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen build/default/tests/guide_app_tests --gtest_brief=1 \
  --gtest_filter='AppStartupTest.TheHomeFillsWithTheMuseumAndShowsTheObjectsNearBy:AppStartupTest.TheGuideWalks*'
echo "Pictures: $out ($(find "$out" -name '*.png' | wc -l))"
