#!/usr/bin/env bash
# Installs what is missing, builds the optimised application and starts it; arguments go to the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target guide
exec build/release/src/guide "$@"
