#pragma once

// Command line of marvane-sim, parsed with CLI11 from one table of options.
// Parsing only; main applies the options.

#include "sim/model/SimTerminalTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct SSimOptions {
    bool help = false;
    bool version = false;
    std::size_t rate = 0;  // streamed lines, bytes per second; 0 = full speed
    std::chrono::milliseconds statusEvery{1000};
    std::size_t streamLines = 0;
    std::size_t lineLength = 80;
    SSimSettings settings;  // --silent, --echo, --reply-fault, the update's faults, --usb-latency
    std::optional<std::chrono::milliseconds> hangUpAfter;
    // --fault and its range, seed and direction; no kind: a sound line.
    std::optional<ESimFaultKind> faultKind;
    std::uint64_t faultFrom = 0;
    std::optional<std::uint64_t> faultTo;
    std::uint64_t faultSeed = 1;
    ESimLineDirection faultOn = ESimLineDirection::Sent;

    // The line fault the options describe, if any.
    std::optional<SSimLineFault> LineFault() const;
};

// nullopt with `error` set when an option is unknown or its value is not valid.
std::optional<SSimOptions> ParseSimOptions(int argc, const char* const* argv, std::string& error);

// The --help text, made from the same table.
std::string SimUsage();
