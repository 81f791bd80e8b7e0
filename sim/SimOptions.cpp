#include "sim/SimOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <string_view>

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
    "  --help                 this text\n";

namespace {

bool ReadCount(std::string_view text, std::size_t& value)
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

}  // namespace

std::optional<SSimOptions> ParseSimOptions(int argc, const char* const* argv, std::string& error)
{
    SSimOptions options;
    using Take = std::function<bool(std::string_view)>;
    auto count = [](std::size_t& target) {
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
    };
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
    }
    return options;
}
