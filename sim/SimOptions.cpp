#include "sim/SimOptions.h"

#include <charconv>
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
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        bool* flag = option == "--help"            ? &options.help
                     : option == "--silent"        ? &options.silent
                     : option == "--echo"          ? &options.echo
                     : option == "--never-restart" ? &options.neverRestart
                     : option == "--never-ready"   ? &options.neverReady
                     : option == "--wire-speed"    ? &options.wireSpeed
                                                   : nullptr;
        if (flag) {
            *flag = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + std::string(option);
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        std::size_t number = 0;
        const bool isCount = ReadCount(value, number);
        const std::chrono::milliseconds ms(static_cast<long long>(number));
        bool valid = isCount;
        if (option == "--rate")
            options.rate = number;
        else if (option == "--status-every")
            options.statusEvery = ms;
        else if (option == "--stream-lines")
            options.streamLines = number;
        else if (option == "--line-length")
            options.lineLength = number;
        else if (option == "--nak-every")
            options.nakEvery = number;
        else if (option == "--hang-up-after")
            options.hangUpAfter = ms;
        else if (option == "--reply-fault") {
            const std::optional<SimReplyFault> fault = ReadFault(value);
            valid = fault.has_value();
            options.replyFault = fault.value_or(SimReplyFault::None);
        } else {
            error = "unknown option: " + std::string(option);
            return std::nullopt;
        }
        if (!valid) {
            error = "invalid value for " + std::string(option) + ": " + std::string(value);
            return std::nullopt;
        }
    }
    return options;
}
