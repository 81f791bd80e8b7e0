#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window on the built-in
# terminal simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DMARVANE_BENCH=OFF
cd build/app
exec ./marvane --demo
