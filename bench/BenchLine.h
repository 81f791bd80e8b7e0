#pragma once

// The one line a benchmark prints per figure, "BENCH <name> <value> <unit>",
// which scripts/bench.sh collects into its table (format in bench/README.md).

#include <cstdio>

inline void PrintBench(const char* name, double value, const char* unit)
{
    std::printf("BENCH %s %.6g %s\n", name, value, unit);
    std::fflush(stdout);
}
