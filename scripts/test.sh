#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The demo may have left this tree configured for the programs alone.
scripts/build.sh build -DMARVANE_PROGRAMS_ONLY=OFF
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
# any report (memory error, leak, undefined behaviour) fails the run.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
scripts/build.sh build-asan -DMARVANE_SANITIZE=ON -DMARVANE_BENCH=OFF -DMARVANE_PROGRAMS_ONLY=OFF
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# Every fuzz target for a bounded time; scripts/fuzz-long.sh runs them longer.
scripts/fuzz.sh 20
