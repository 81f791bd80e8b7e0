/*
 * Turns the argument list into an SStartOptions in one pass from left to right, then checks the
 * trace options against each other. The text of --trace-max is held back until the pass is over,
 * so the trace options may come in any order. The first failure ends the parse with nullopt and
 * one message in `error`.
 */
#include "app/StartOptions.h"

#include "trace/protocol/TraceLimit.h"

namespace {
// The value after `option`, or nullopt (with `error` set) when there is none.
std::optional<std::string> ValueAfter(const std::vector<std::string>& arguments, std::size_t& i,
                                      const std::string& option, std::string& error)
{
    // An empty value counts as missing, because an empty tracePath means that no trace was asked
    // for.
    if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        error = option + " needs a value";
        return std::nullopt;
    }
    // Moves the caller's index onto the value, and the loop's own ++i then steps past it: for
    // "--trace f --demo", i goes from 0 to 1 here and the loop goes on at 2.
    return arguments[++i];
}

bool CheckTrace(SStartOptions& options, const std::optional<std::string>& max, std::string& error)
{
    // Runs after the whole pass, when an empty path proves that --trace was not given. With both
    // dependent options present, the message names --trace-max.
    if (options.tracePath.empty() && (max || options.bTraceSecrets)) {
        error = std::string(max ? "--trace-max" : "--trace-secrets") + " needs --trace FILE";
        return false;
    }
    // Set before the early return, so the default holds whenever --trace-max is absent.
    options.traceMaxBytes = TRACE_DEFAULT_BYTES;
    if (!max)
        return true;
    const std::optional<std::uint64_t> bytes = ParseTraceMegabytes(*max);
    if (!bytes) {
        error = "--trace-max " + *max + ": " + std::string(TRACE_MB_RULE) + " is needed";
        return false;
    }
    options.traceMaxBytes = *bytes;
    return true;
}
}  // namespace

// Help and version do not stop the pass, so "--help --bogus" still fails as an unknown option.
std::optional<SStartOptions> ParseStartOptions(const std::vector<std::string>& arguments, std::string& error)
{
    SStartOptions options;
    std::optional<std::string> traceMax;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The reference stays on the option when ValueAfter moves i to the value, so the second
        // test for "--trace" still sees the option's name.
        const std::string& argument = arguments[i];
        if (argument == "--trace" || argument == "--trace-max") {
            const std::optional<std::string> value = ValueAfter(arguments, i, argument, error);
            if (!value)
                return std::nullopt;
            if (argument == "--trace")
                options.tracePath = *value;
            else
                traceMax = *value;
        } else if (argument == "--trace-secrets")
            options.bTraceSecrets = true;
        else if (argument == "--demo")
            options.bDemo = true;
        else if (argument == "--open")
            options.bOpenAtStart = true;
        else if (argument == "--help" || argument == "-h")
            options.bHelp = true;
        else if (argument == "--version")
            options.bVersion = true;
        else if (argument.starts_with('-')) {
            // The known options are matched first, so whatever still starts with a dash ends here,
            // a lone "-" included.
            error = "unknown option " + argument;
            return std::nullopt;
        } else
            options.commandLinePorts.push_back(argument);
    }
    if (!CheckTrace(options, traceMax, error))
        return std::nullopt;
    return options;
}

// The text is kept by hand: a new option needs its line here too, and the default of 64 must
// change together with TRACE_DEFAULT_BYTES.
const char* StartOptionsUsage()
{
    return "usage: marvane [--demo] [--open] [--trace FILE [--trace-max MB] [--trace-secrets]] [DEVICE...]\n"
           "       marvane --help | --version\n"
           "  DEVICE     a serial device to list besides the system's ports, e.g. /dev/rfcomm0\n"
           "             or /dev/serial/by-id/usb-...\n"
           "  --demo     start a simulated terminal and select its port\n"
           "  --open     open the selected port once the window is up\n"
           "  --trace FILE\n"
           "             record every byte on the line, time-stamped, to FILE (mode 0600,\n"
           "             passwords masked), for support\n"
           "  --trace-max MB\n"
           "             stop the trace at MB (fractions allowed) with a \"trace full\" record\n"
           "             (default 64)\n"
           "  --trace-secrets\n"
           "             record the passwords in the trace too (a warning says so)\n"
           "  --help     this text\n"
           "  --version  the program's version\n"
           "Qt takes its settings from its environment variables, e.g. QT_QPA_PLATFORM.\n";
}
