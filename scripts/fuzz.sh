#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one for
# a bounded time: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# For each it prints the inputs tried, inputs a second, and libFuzzer's
# coverage figures (cov: code edges reached, ft: features).
# Each run starts from a copy of tests/fuzz/corpus/<target>/, so the repository
# is never modified; new inputs that the run found are kept in that copy, and a
# crashing input is saved next to it and its path printed. Exit status non-zero
# when any target found a crash, a leak, a time-out or a broken invariant.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMARVANE_FUZZ=ON -DMARVANE_SANITIZE=ON -DMARVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all

targets=("$@")
[ ${#targets[@]} -eq 0 ] && read -r -a targets <<<"$(tr ';' ' ' <build-fuzz/fuzz_targets.txt)"

work=$(mktemp -d "${TMPDIR:-/tmp}/marvane-fuzz.XXXXXX")
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
failed=()

# One line per target from libFuzzer's last status line: inputs tried and how
# many a second, the code edges reached (cov), the features (ft), and the
# inputs kept in the corpus.
report() {
    local target=$1 log=$2 last units
    last=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${units:-?} inputs, $(sed -E 's/.*exec\/s: ([0-9]+).*/\1/' <<<"$last")/s;" \
         "cov $(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$last")," \
         "ft $(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$last")," \
         "corpus $(sed -E 's/.*corp: ([0-9]+)\/.*/\1/' <<<"$last") inputs"
}

for target in "${targets[@]}"; do
    corpus="$work/$target/corpus"
    mkdir -p "$corpus"
    cp -r "tests/fuzz/corpus/$target/." "$corpus/"
    dict=()
    [ -f "tests/fuzz/dict/$target.dict" ] && dict=(-dict="tests/fuzz/dict/$target.dict")
    # Longer inputs would only slow these two down. The reply collector starts
    # afresh at every CR and at its 256-byte bound, so 512 bytes hold an
    # overlong sentence and a whole one after it; a longer input only runs the
    # same loop more often, and in a long run the inputs grow to the limit and
    # the rate halves. The dispatcher's floods and images are encoded
    # compactly.
    limits=()
    case $target in
    fuzz_dispatcher) limits=(-max_len=1024) ;;
    fuzz_reply_parser) limits=(-max_len=512) ;;
    esac
    echo "== $target: ${seconds} s"
    if ! build-fuzz/tests/fuzz/"$target" "${dict[@]}" "${limits[@]}" -max_total_time="$seconds" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target/" \
            "$corpus" >"$work/$target/log" 2>&1; then
        failed+=("$target")
        tail -n 60 "$work/$target/log"
        ls "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* 2>/dev/null || true
        continue
    fi
    report "$target" "$work/$target/log"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs and logs in $work)"
    exit 1
fi
echo "fuzzing: ${#targets[@]} targets clean (grown corpora in $work)"
