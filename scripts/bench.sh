#!/usr/bin/env bash
# Builds a Release tree (build-bench/), runs every benchmark in bench/ one
# after the other and prints their figures against the goals as a Markdown
# table. scripts/bench.sh [NAME_FILTER]  (a regular expression on target names)
# Figure lines are "BENCH <name> <value> <unit>" (bench/README.md); the full
# output of each benchmark is kept in build-bench/bench/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-.}

scripts/install-deps.sh >&2
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DMARVANE_BENCH=ON >&2

# name, comparison, goal: the goals the speed and memory figures are held to.
goals='rx_throughput >= 5
rx_cpu_11520 < 1.5
rx_cli_cpu_11520 < 1.5
rx_window_wakeups_picocom_ratio <= 1
rx_cli_wakeups_picocom_ratio <= 1
startup_window_ms < 300
idle_rss_mb < 60
param_reply_p99_ms < 5
fw_turnaround_p99_us < 200
fw_paced_deviation_pct <= 2
fw_paced_wakeups_per_block <= 2
fw_paced_trace_ratio <= 1.01
cli_flash_wakeups_per_block <= 1
cli_flash_four_ratio <= 1.2
cli_flash_sixteen_ratio <= 1.1
cli_flash_trace_ratio <= 1.01
write_latency_line_rate_p99_ms < 5
write_latency_full_speed_p99_ms < 5'

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
failed=()
shopt -s nullglob
for bench in build-bench/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    name=$(basename "$bench")
    [[ $name =~ $filter ]] || continue
    echo "== $name" >&2
    if ! (cd build-bench/bench && timeout 900 "./$name") >"$bench.log" 2>&1; then
        failed+=("$name")
        tail -n 20 "$bench.log" >&2
    fi
    awk -v bench="$name" '$1 == "BENCH" && NF >= 4 { print bench, $2, $3, $4 }' "$bench.log" >>"$figures"
done

echo
echo "| Benchmark | Figure | Value | Unit | Goal | |"
echo "|---|---|---|---|---|---|"
awk -v goals="$goals" '
    BEGIN {
        n = split(goals, lines, "\n")
        for (i = 1; i <= n; i++) {
            split(lines[i], g, " ")
            op[g[1]] = g[2]; limit[g[1]] = g[3]; order[i] = g[1]
        }
    }
    function verdict(name, value) {
        if (!(name in op)) return ""
        o = op[name]; l = limit[name] + 0; v = value + 0
        ok = (o == ">=" && v >= l) || (o == "<" && v < l) || (o == "<=" && v <= l)
        return ok ? "met" : "**missed**"
    }
    {
        seen[$2] = 1
        goal = ($2 in op) ? op[$2] " " limit[$2] : "report"
        printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, goal, verdict($2, $3)
    }
    END {
        for (i = 1; i <= n; i++)
            if (!(order[i] in seen))
                printf "| — | %s | — | — | %s %s | not measured |\n", order[i], op[order[i]], limit[order[i]]
    }' "$figures"

if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "benchmarks that did not finish cleanly: ${failed[*]} (logs in build-bench/bench/)"
    exit 1
fi
