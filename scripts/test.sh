#!/usr/bin/env bash
# Installs what is missing, checks that no folder of src/ includes one above it, builds everything, runs the
# whole test suite and then every benchmark once in a short smoke run (scripts/bench-smoke.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
python3 scripts/check-layers.py
cmake --preset default
cmake --build --preset default
ctest --preset default "$@"
scripts/bench-smoke.sh
