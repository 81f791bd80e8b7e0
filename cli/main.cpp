// marvane-cli: the window's operations for scripts and production lines, on
// the same engine and protocol code as the window.

#include "cli/CliCommands.h"
#include "cli/CliError.h"
#include "cli/Notice.h"
#include "cli/StopSignal.h"
#include "cli/TraceOptions.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {
const char* const PROGRAM = "marvane-cli";

// Every command that opens a port can trace it.
std::vector<SCliCommand> AllCommands()
{
    std::vector<SCliCommand> commands;
    // The order of the groups here is also the order of the commands in the overview, and the
    // order in which FindCommand searches.
    for (auto group : {PortCommands, ParamCommands, FlashCommands, ServiceCommands, TraceCommands}) {
        for (SCliCommand& command : group()) {
            if (OpensAPort(command))
                for (SOptionDef& option : TraceOptions())
                    command.options.push_back(std::move(option));
            commands.push_back(std::move(command));
        }
    }
    return commands;
}

// Builds one row for each entry of CLI_EXIT_TABLE, so a new exit code shows up in the help once it
// is in that table.
std::string ExitCodeTable()
{
    std::string table = "Exit codes:\n";
    for (const SCliExitInfo& info : CLI_EXIT_TABLE) {
        char line[160];
        // snprintf cuts a row at 159 characters, its line end included, so a long meaning would
        // run into the next row.
        std::snprintf(line, sizeof line, "  %2d  %s\n", ExitValue(info.code), info.meaning);
        table += line;
    }
    return table;
}

// To standard output when asked for, to standard error as a usage error's answer.
void PrintOverview(std::FILE* out, const std::vector<SCliCommand>& commands, const std::string& group)
{
    std::fprintf(out, "usage: %s COMMAND [OPTIONS]\n       %s --help | --version\n\n"
                "Commands (%s COMMAND --help for each):\n",
                PROGRAM, PROGRAM, PROGRAM);
    // The space after the group name keeps a group from also listing commands whose first word
    // merely starts with the same letters. An empty group lists them all.
    for (const SCliCommand& command : commands)
        if (group.empty() || command.name.starts_with(group + " "))
            std::fprintf(out, "  %-17s %s\n", command.name.c_str(), command.summary.c_str());
    if (group.empty())
        std::fprintf(out, "\nA command names its terminal with -p/--port DEV, or else takes the device that\n"
                    "the environment variable MARVANE_PORT names. The line runs at 115200 baud, 8N1.\n"
                    "Values go to the terminal as GBK. --trace FILE records the line for support.\n\n%s",
                    ExitCodeTable().c_str());
}

// The exit codes are the same for every command: listed once, in the overview.
void PrintCommandHelp(const SCliCommand& command)
{
    const std::string usage = std::string(PROGRAM) + " " + command.synopsis;
    const std::string notes = command.details + "Exit codes: see " + PROGRAM + " --help.\n";
    std::fputs(CommandHelp(usage, command.summary, command.options, notes).c_str(), stdout);
}

// The command named by the first one or two words; `used` is set to their number.
const SCliCommand* FindCommand(const std::vector<SCliCommand>& commands,
                               const std::vector<std::string>& words, std::size_t& used)
{
    // Two-word names are tried before one-word names; otherwise a command named by the first word
    // alone would hide the longer one and receive the second word as an argument.
    for (const SCliCommand& command : commands) {
        if (words.size() >= 2 && command.name == words[0] + " " + words[1]) {
            used = 2;
            return &command;
        }
    }
    for (const SCliCommand& command : commands) {
        if (!words.empty() && command.name == words[0]) {
            used = 1;
            return &command;
        }
    }
    // `used` is left as it was here, so the caller must test the pointer before relying on it.
    return nullptr;
}

// A word is a group when some command name has it as its first word, so groups need no list of
// their own.
bool IsGroup(const std::vector<SCliCommand>& commands, const std::string& word)
{
    for (const SCliCommand& command : commands)
        if (command.name.starts_with(word + " "))
            return true;
    return false;
}

// Returns the exit value after printing, so that a caller can report and leave in one statement.
int Fail(ECliExit code, const std::string& message)
{
    PrintNotice(message);
    return ExitValue(code);
}

// For errors caught as exceptions: the text goes through ShownMessage first and is then printed by
// PrintShownNotice, not PrintNotice.
int FailFor(ECliExit code, const std::exception& error)
{
    PrintShownNotice(ShownMessage(error));
    return ExitValue(code);
}

// Turns whatever std::exception the parse or the command throws into a notice and an exit value,
// so main can return the result directly.
int RunCommand(const SCliCommand& command, const std::vector<std::string>& words)
{
    try {
        // Parsed inside the try, so that a bad option is answered like a usage error the command
        // itself throws.
        const CParsedArgs args = ParseArgs(words, command.options);
        // Looked at after the whole parse and before the run: an error thrown by the parse wins
        // over --help, and with --help the command does not start.
        if (args.Has("help")) {
            PrintCommandHelp(command);
            return ExitValue(ECliExit::Ok);
        }
        return ExitValue(command.run(args));
    } catch (const CUsageError& error) {
        // A usage error also points to the command's own help, which the other failures do not.
        return Fail(ECliExit::Usage, std::string(error.what()) + " (see " + PROGRAM + " " +
                                         command.name + " --help)");
    } catch (const CCliError& error) {
        return FailFor(error.Code(), error);
    } catch (const std::exception& error) {
        // Must stay the last handler, since handlers are tried in order and this one takes every
        // standard exception, with the general Failed code.
        return FailFor(ECliExit::Failed, error);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Built before the words are looked at, because the overview, the search and the group test
    // all need the full list.
    const std::vector<SCliCommand> commands = AllCommands();
    // Nothing asked for is a usage error: the overview goes where errors go,
    // so that a script's standard output stays empty.
    if (words.empty())
        return PrintOverview(stderr, commands, ""), ExitValue(ECliExit::Usage);
    // These words count only in first place; after a command name, --help is left to RunCommand.
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help")
        return PrintOverview(stdout, commands, ""), ExitValue(ECliExit::Ok);
    if (words[0] == "--version") {
        std::printf("%s %s\n", PROGRAM, MARVANE_VERSION);
        return ExitValue(ECliExit::Ok);
    }

    std::size_t used = 0;
    const SCliCommand* command = FindCommand(commands, words, used);
    if (!command) {
        // Reached only when no command matched, so a word that is both a command and a group runs
        // as the command.
        if (IsGroup(commands, words[0])) {
            // Help asked for goes to standard output with Ok. A group alone or with an unknown
            // second word prints the same list to standard error and ends as a usage error.
            const bool help = words.size() > 1 && (words[1] == "--help" || words[1] == "-h");
            PrintOverview(help ? stdout : stderr, commands, words[0]);
            if (help)
                return ExitValue(ECliExit::Ok);
            return Fail(ECliExit::Usage, words.size() > 1 ? "unknown command \"" + words[0] + " " +
                                                                words[1] + "\""
                                                          : "\"" + words[0] + "\" needs a command");
        }
        return Fail(ECliExit::Usage, "unknown command \"" + words[0] + "\" (see " +
                                         std::string(PROGRAM) + " --help)");
    }
    // Installed just before the command runs, so the help and usage paths above keep the default
    // signal handling.
    InstallStopSignals();
    // Drops the command's own name: with `used` at 2, the arguments start at the third word.
    return RunCommand(*command, std::vector<std::string>(words.begin() + used, words.end()));
}
