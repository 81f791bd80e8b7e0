/*
 * Helpers the commands share: the common port option, and checks that turn missing, surplus or
 * unencodable arguments into exceptions. PortOption and OpensAPort rely on the same option name
 * and variable, so a change to one must be made in the other.
 */
#include "cli/CliCommands.h"

#include "cli/CliError.h"
#include "text/GbkCodec.h"

#include <algorithm>

namespace {
constexpr const char* PORT_VARIABLE = "MARVANE_PORT";
}

SOptionDef PortOption(const std::string& help, bool repeatable)
{
    return {.name = "port",
            .takesValue = true,
            .repeatable = repeatable,
            .help = help,
            .valueName = "DEV",
            .shortName = 'p',
            .envName = PORT_VARIABLE};
}

bool OpensAPort(const SCliCommand& command)
{
    return std::any_of(command.options.begin(), command.options.end(), [](const SOptionDef& option) {
        // The variable is compared too, so an option merely named "port" does not count.
        return option.name == "port" && option.envName == PORT_VARIABLE;
    });
}

std::string RequirePort(const CParsedArgs& args)
{
    const std::optional<std::string> port = args.Value("port");
    // "--port=" gives an empty value rather than none, so both cases are refused.
    if (!port || port->empty())
        throw CUsageError(std::string("--port DEV is required (or ") + PORT_VARIABLE + " in the environment)");
    return *port;
}

void RequirePositionals(const CParsedArgs& args, std::size_t count, const char* what)
{
    if (args.Positionals().size() < count)
        throw CUsageError(std::string(what) + " is missing");
    // The index count is the first surplus word: with count 1 and the words A B, B is named.
    if (args.Positionals().size() > count)
        throw CUsageError("unexpected argument \"" + args.Positionals()[count] + "\"");
}

std::string ToLineValue(const std::string& utf8, const std::string& what)
{
    const std::optional<std::string> line = Utf8ToLine(utf8);
    if (!line)
        throw CCliError(ECliExit::ValueRefused,
                        what + ": not UTF-8 text, or has characters the terminal cannot hold (GBK)");
    return *line;
}
