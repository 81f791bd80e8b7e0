/*
 * Turns the command line into an SSimOptions in two stages. OptionTable ties option names to
 * readers and targets inside one SSimOptions, and Declare registers those names with CLI11, which
 * only splits the arguments into text. ParseSimOptions then walks table and declared options side
 * by side, stores flags, runs the readers on the last text given and finally checks the options
 * against each other. SimUsage takes the same path without parsing, so help and parser cannot
 * drift apart.
 */
#include "sim/SimOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Accepts the text only if the whole of it is one decimal number that fits Number: "12k" stops at
// the k, so next is not end, and an unsigned Number refuses "-5". On such a partial match value
// has already been overwritten with 12, so callers must not use it after false.
template <class Number>
bool ReadCount(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && next == end;
}

// The match is exact and case-sensitive; nullopt means an unknown word, which the table's reader
// turns into a refusal.
std::optional<SimReplyFault> ReadFault(std::string_view text)
{
    if (text == "wrong-checksum")
        return SimReplyFault::WrongChecksum;
    if (text == "missing-star")
        return SimReplyFault::MissingStar;
    if (text == "overlong")
        return SimReplyFault::Overlong;
    return std::nullopt;
}

std::optional<ESimFaultKind> ReadLineFault(std::string_view text)
{
    if (text == "flip")
        return ESimFaultKind::Flip;
    if (text == "drop")
        return ESimFaultKind::Drop;
    if (text == "garble")
        return ESimFaultKind::Garble;
    return std::nullopt;
}

std::optional<ESimLineDirection> ReadDirection(std::string_view text)
{
    if (text == "sent")
        return ESimLineDirection::Sent;
    if (text == "received")
        return ESimLineDirection::Received;
    return std::nullopt;
}

// The range options mean nothing without a kind, and an empty range hits nothing.
bool CheckFaultRange(const SSimOptions& options, const std::vector<std::string>& given, std::string& error)
{
    if (!options.faultKind && !given.empty()) {
        error = given.front() + " needs --fault";
        return false;
    }
    // The range is half open: from 10 to 11 hits byte 10 alone, while 10 to 10 is refused. Without
    // --fault-from the start is 0, so --fault-to 0 is refused too.
    if (options.faultTo && *options.faultTo <= options.faultFrom) {
        error = "--fault-to must be greater than --fault-from";
        return false;
    }
    return true;
}

using Take = std::function<bool(std::string_view)>;

// An option's names as CLI11 takes them ("-s,--silent") and its line in --help.
struct SSimFlag {
    std::string_view names;
    // Points into the SSimOptions passed to OptionTable, which must outlive the table.
    bool* target;
    std::string_view help = {};
};
struct SSimValued {
    std::string_view names;
    // Checks the text and stores the value in one step; false means the text is not valid.
    Take take;
    std::string_view valueName = {};
    std::string_view help = {};
};
struct SSimOptionTable {
    std::vector<SSimFlag> flags;
    std::vector<SSimValued> valued;
};

// Every option of the simulator and where its value goes in `options`; the
// parser and --help are built from it.
SSimOptionTable OptionTable(SSimOptions& options)
{
    // The lambda captures a reference to the option field itself, not to a local, so it stays
    // usable after OptionTable returns, as long as the options live. The field's type picks the
    // ReadCount instance and with it the largest number accepted.
    auto count = [](auto& target) {
        return Take([&target](std::string_view text) { return ReadCount(text, target); });
    };
    auto millis = [](auto& target) {
        return Take([&target](std::string_view text) {
            // Read as an unsigned count first, so a negative time is refused.
            std::size_t number = 0;
            if (!ReadCount(text, number))
                return false;
            // For an optional target such as hangUpAfter this assignment also marks it as given,
            // so 0 ms differs from no option at all.
            target = std::chrono::milliseconds(static_cast<long long>(number));
            return true;
        });
    };
    return {
        .flags =
            {
                {"--version", &options.version, "print the version and exit"},
                {"-s,--silent", &options.settings.silent,
                 "answer nothing; status lines go on (--status-every 0 for none)"},
                {"-e,--echo", &options.settings.echo, "echo every received line before answering it"},
                {"--nak-flood", &options.settings.nakFlood, "send NAK without pause while blocks are due; take none"},
                {"--never-restart", &options.settings.neverRestart, "boot text without the restart mark"},
                {"--never-ready", &options.settings.neverReady, "update text without the ready mark"},
                {"-w,--wire-speed", &options.settings.wireSpeed,
                 "answer and print at the pace of a real 115200 baud line"},
            },
        .valued =
            {
                {"-r,--rate", count(options.rate), "BYTES_PER_SEC", "pace streamed lines (default: full speed)"},
                {"--status-every", millis(options.statusEvery), "MS",
                 "a status line every MS milliseconds, 0 = none (default 1000)"},
                {"--stream-lines", count(options.streamLines), "N", "print N numbered lines at start"},
                {"--line-length", count(options.lineLength), "N",
                 "length of a streamed line, CR LF included (default 80)"},
                {"--reply-fault", Take([&options](std::string_view text) {
                     const std::optional<SimReplyFault> fault = ReadFault(text);
                     // The setting is not optional, so an unknown word stores None here; the false
                     // returned next makes ParseSimOptions drop the whole result.
                     options.settings.replyFault = fault.value_or(SimReplyFault::None);
                     return fault.has_value();
                 }),
                 "F", "wrong-checksum | missing-star | overlong PTER replies"},
                {"--nak-every", count(options.settings.nakEvery), "K", "reject every K-th firmware block once"},
                {"--hang-up-after", millis(options.hangUpAfter), "MS", "close the device after MS milliseconds"},
                {"--fault", Take([&options](std::string_view text) {
                     options.faultKind = ReadLineFault(text);
                     return options.faultKind.has_value();
                 }),
                 "F",
                 "flip | drop | garble bytes on the line: flip inverts one bit,\n"
                 "drop loses the byte, garble replaces it by another value"},
                {"--fault-from", count(options.faultFrom), "N",
                 "first byte hit, counted from 0 since start (default 0)"},
                {"--fault-to", Take([&options](std::string_view text) {
                     // faultTo is optional and stays unset unless a number was read, hence the
                     // local that ReadCount can fill.
                     std::uint64_t to = 0;
                     if (!ReadCount(text, to))
                         return false;
                     options.faultTo = to;
                     return true;
                 }),
                 "M", "first byte no longer hit (default: none, to the end)"},
                {"--fault-seed", count(options.faultSeed), "S",
                 "which bit flips and which value replaces (default 1)"},
                {"--fault-on", Take([&options](std::string_view text) {
                     const std::optional<ESimLineDirection> direction = ReadDirection(text);
                     options.faultOn = direction.value_or(ESimLineDirection::Sent);
                     return direction.has_value();
                 }),
                 "D", "sent (terminal to PC, default) | received (PC to terminal)"},
                {"--usb-latency", millis(options.settings.usbLatency), "MS",
                 "hold everything sent to the next multiple of MS milliseconds,\n"
                 "as a USB adapter's latency timer does (default 0: none)"},
            },
    };
}

// Gives the form used in error messages: "-s,--silent" becomes "--silent". Names without a "--"
// part would make substr throw std::out_of_range, so a table entry needs a long name.
std::string LongName(std::string_view names)
{
    return std::string(names.substr(names.find("--")));
}

// The table as CLI11 options, in its order. A value is taken as text and
// checked by the table's own reader, so that a refusal names the option and
// the value as given; a repeated option keeps its last value.
struct SDeclaredSim {
    // Owns the options the two vectors point to. Held by pointer, the app keeps its address when
    // this struct is moved.
    std::unique_ptr<CLI::App> app;
    std::vector<CLI::Option*> flags = {};
    std::vector<CLI::Option*> valued = {};
};

// Pushes one CLI::Option per table entry, so index i means the same option in both;
// ParseSimOptions relies on that. Names and help are copied into strings, so the app does not need
// the table afterwards.
SDeclaredSim Declare(const SSimOptionTable& table)
{
    SDeclaredSim declared{std::make_unique<CLI::App>(
        "Plays the vehicle terminal on a pseudo-terminal until SIGINT or SIGTERM.\n"
        "The first line of output is the device path to open (115200 8N1).",
        "marvane-sim")};
    CLI::App& app = *declared.app;
    // Unknown arguments are collected in remaining() instead of making parse throw, and
    // ParseSimOptions words the error itself.
    app.allow_extras();
    // Disabling the override makes CLI11 refuse forms like --echo=false, so a flag's presence
    // alone decides its value.
    for (const SSimFlag& flag : table.flags)
        declared.flags.push_back(app.add_flag(std::string(flag.names))
                                     ->description(std::string(flag.help))
                                     ->disable_flag_override());
    for (const SSimValued& entry : table.valued)
        declared.valued.push_back(app.add_option(std::string(entry.names))
                                      ->description(std::string(entry.help))
                                      ->type_name(std::string(entry.valueName))
                                      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    app.set_help_flag("-h,--help", "this text");
    app.get_formatter()->column_width(28);
    return declared;
}

}  // namespace

// The direction is not part of the result; a caller reads faultOn separately. Without --fault-to,
// the end keeps the default of SSimLineFault.
std::optional<SSimLineFault> SSimOptions::LineFault() const
{
    if (!faultKind)
        return std::nullopt;
    SSimLineFault fault;
    fault.kind = *faultKind;
    fault.from = faultFrom;
    if (faultTo)
        fault.to = *faultTo;
    fault.seed = faultSeed;
    return fault;
}

std::optional<SSimOptions> ParseSimOptions(int argc, const char* const* argv, std::string& error)
{
    SSimOptions options;
    const SSimOptionTable table = OptionTable(options);
    const SDeclaredSim declared = Declare(table);
    try {
        declared.app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it has to be caught first. The table's readers
        // have not run yet, so "--rate x --help" still asks for help.
        options.help = true;
        return options;
    } catch (const CLI::ParseError& parseError) {
        error = parseError.what();
        return std::nullopt;
    }
    // The simulator takes no arguments, and CLI11 leaves the "--" that ends the options among them.
    for (const std::string& unknown : declared.app->remaining()) {
        if (unknown != "--") {
            error = "unknown option: " + unknown;
            return std::nullopt;
        }
    }
    // Writes false as well as true, so a flag that was not given overrides whatever default its
    // field had.
    for (std::size_t i = 0; i < table.flags.size(); ++i)
        *table.flags[i].target = declared.flags[i]->count() > 0;
    std::vector<std::string> faultRangeGiven;
    for (std::size_t i = 0; i < table.valued.size(); ++i) {
        const SSimValued& entry = table.valued[i];
        const CLI::Option& option = *declared.valued[i];
        // Skipping absent options keeps the defaults of SSimOptions.
        if (option.count() == 0)
            continue;
        // Only the last value is checked: "--rate x --rate 5" passes, "--rate 5 --rate x" does
        // not.
        const std::string& value = option.results().back();
        if (!entry.take(value)) {
            error = "invalid value for " + LongName(entry.names) + ": " + value;
            return std::nullopt;
        }
        // The trailing dash leaves out --fault itself. Names gather in table order, so "--fault-to
        // 9 --fault-from 2" without --fault is reported as --fault-from.
        if (LongName(entry.names).starts_with("--fault-"))
            faultRangeGiven.push_back(LongName(entry.names));
    }
    // Runs after the loop because it compares values that may come from several options.
    if (!CheckFaultRange(options, faultRangeGiven, error))
        return std::nullopt;
    return options;
}

std::string SimUsage()
{
    // Only gives the table's pointers something to refer to; nothing is parsed into it.
    SSimOptions unused;
    const SDeclaredSim declared = Declare(OptionTable(unused));
    return declared.app->help();
}
