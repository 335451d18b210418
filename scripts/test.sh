#!/usr/bin/env bash
# Installs what is missing, checks that no folder of src/ includes one above it, builds everything, runs the
# whole test suite in a network of its own that watches the default server ports (no test may reach them), and
# then every benchmark once in a short smoke run (scripts/bench-smoke.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
python3 scripts/check-layers.py
cmake --preset default
cmake --build --preset default
python3 scripts/check-test-ports.py "$@"
scripts/bench-smoke.sh
