#!/usr/bin/env bash
# A longer fuzzing run than the test command's: 15 minutes per target unless
# told otherwise. scripts/fuzz-long.sh [SECONDS_PER_TARGET] [TARGET...]
# To keep what it finds, copy interesting inputs from the printed folder into
# tests/fuzz/corpus/<target>/ (and a crash, once fixed, into
# tests/fuzz/regressions/<target>/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-900}
shift || true
exec scripts/fuzz.sh "$seconds" "$@"
