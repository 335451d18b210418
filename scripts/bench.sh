#!/usr/bin/env bash
# Installs what the picture-search benchmark needs (the build's packages and the Debian packages many of
# its pictures come from; it makes the others itself), builds the optimised preset and runs the benchmark.
# Arguments go to the benchmark, e.g. --benchmark_filter=searchMuseum.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Photographs (desktop wallpapers), paintings (game story art, maps and portraits) and photographs cut out
# on a plain ground (drawing-program stamps).
pictures=(
  plasma-workspace-wallpapers lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds
  wesnoth-1.16-data tuxpaint-stamps-default
)
missing=()
for p in "${pictures[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default --target PictureSearchBench
echo "Cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
build/default/bench/PictureSearchBench "$@"
