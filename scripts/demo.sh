#!/usr/bin/env bash
# Installs what building and running needs, builds the three programs only
# (no tests, benchmarks or fuzzers), and starts the window on the built-in
# terminal simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh programs
scripts/build.sh build -DMARVANE_PROGRAMS_ONLY=ON
cd build/app
exec ./marvane --demo
