#include "sim/SimOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

const char* const SIM_USAGE =
    "usage: marvane-sim [options]\n"
    "Plays the vehicle terminal on a pseudo-terminal until SIGINT or SIGTERM.\n"
    "The first line of output is the device path to open (115200 8N1).\n"
    "\n"
    "  --rate BYTES_PER_SEC   pace streamed lines (default: full speed)\n"
    "  --status-every MS      a status line every MS milliseconds, 0 = none (default 1000)\n"
    "  --stream-lines N       print N numbered lines at start\n"
    "  --line-length N        length of a streamed line, CR LF included (default 80)\n"
    "  --silent               answer nothing\n"
    "  --echo                 echo every received line before answering it\n"
    "  --reply-fault F        wrong-checksum | missing-star | overlong PTER replies\n"
    "  --nak-every K          reject every K-th firmware block once\n"
    "  --nak-flood            send NAK without pause while blocks are due; take none\n"
    "  --never-restart        boot text without the restart mark\n"
    "  --never-ready          update text without the ready mark\n"
    "  --wire-speed           answer and print at the pace of a real 115200 baud line\n"
    "  --hang-up-after MS     close the device after MS milliseconds\n"
    "  --fault F              flip | drop | garble bytes on the line: flip inverts one bit,\n"
    "                         drop loses the byte, garble replaces it by another value\n"
    "  --fault-from N         first byte hit, counted from 0 since start (default 0)\n"
    "  --fault-to M           first byte no longer hit (default: none, to the end)\n"
    "  --fault-seed S         which bit flips and which value replaces (default 1)\n"
    "  --fault-on D           sent (terminal to PC, default) | received (PC to terminal)\n"
    "  --usb-latency MS       hold everything sent to the next multiple of MS milliseconds,\n"
    "                         as a USB adapter's latency timer does (default 0: none)\n"
    "  --help                 this text\n";

namespace {

template <class Number>
bool ReadCount(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && next == end;
}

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
bool CheckFaultRange(const SSimOptions& options, const std::vector<std::string_view>& given, std::string& error)
{
    if (!options.faultKind && !given.empty()) {
        error = std::string(given.front()) + " needs --fault";
        return false;
    }
    if (options.faultTo && *options.faultTo <= options.faultFrom) {
        error = "--fault-to must be greater than --fault-from";
        return false;
    }
    return true;
}

}  // namespace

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
    using Take = std::function<bool(std::string_view)>;
    auto count = [](auto& target) {
        return Take([&target](std::string_view text) { return ReadCount(text, target); });
    };
    auto millis = [](auto& target) {
        return Take([&target](std::string_view text) {
            std::size_t number = 0;
            if (!ReadCount(text, number))
                return false;
            target = std::chrono::milliseconds(static_cast<long long>(number));
            return true;
        });
    };
    const std::map<std::string_view, bool*> flags = {
        {"--help", &options.help},           {"--silent", &options.silent},
        {"--echo", &options.echo},           {"--never-restart", &options.neverRestart},
        {"--never-ready", &options.neverReady}, {"--wire-speed", &options.wireSpeed},
        {"--nak-flood", &options.nakFlood},
    };
    const std::map<std::string_view, Take> valued = {
        {"--rate", count(options.rate)},
        {"--status-every", millis(options.statusEvery)},
        {"--stream-lines", count(options.streamLines)},
        {"--line-length", count(options.lineLength)},
        {"--nak-every", count(options.nakEvery)},
        {"--hang-up-after", millis(options.hangUpAfter)},
        {"--reply-fault", Take([&options](std::string_view text) {
             const std::optional<SimReplyFault> fault = ReadFault(text);
             options.replyFault = fault.value_or(SimReplyFault::None);
             return fault.has_value();
         })},
        {"--fault", Take([&options](std::string_view text) {
             options.faultKind = ReadLineFault(text);
             return options.faultKind.has_value();
         })},
        {"--fault-from", count(options.faultFrom)},
        {"--fault-to", Take([&options](std::string_view text) {
             std::uint64_t to = 0;
             if (!ReadCount(text, to))
                 return false;
             options.faultTo = to;
             return true;
         })},
        {"--fault-seed", count(options.faultSeed)},
        {"--fault-on", Take([&options](std::string_view text) {
             const std::optional<ESimLineDirection> direction = ReadDirection(text);
             options.faultOn = direction.value_or(ESimLineDirection::Sent);
             return direction.has_value();
         })},
        {"--usb-latency", millis(options.usbLatency)},
    };
    std::vector<std::string_view> faultRangeGiven;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (const auto flag = flags.find(option); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        const auto take = valued.find(option);
        if (take == valued.end()) {
            error = "unknown option: " + option;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + option;
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        if (!take->second(value)) {
            error = "invalid value for " + option + ": " + std::string(value);
            return std::nullopt;
        }
        if (option.starts_with("--fault-"))
            faultRangeGiven.push_back(take->first);
    }
    if (!CheckFaultRange(options, faultRangeGiven, error))
        return std::nullopt;
    return options;
}
