/*
 * Writes messages to standard error and escapes each once: ShownMessage's result belongs in
 * PrintShownNotice, since SafeText again would double its backslashes.
 */
#include "cli/Notice.h"

#include "cli/CliError.h"
#include "cli/LineText.h"

#include <cstdio>

void PrintNotice(std::string_view text)
{
    PrintShownNotice(SafeText(text));
}

void PrintShownNotice(std::string_view shown)
{
    // Puts earlier standard output ahead of the notice.
    std::fflush(stdout);
    std::fprintf(stderr, "marvane-cli: %.*s\n", static_cast<int>(shown.size()), shown.data());
    std::fflush(stderr);
}

std::string ShownMessage(const std::exception& error)
{
    const auto* cliError = dynamic_cast<const CCliError*>(&error);
    if (cliError && cliError->Form() == EMessageForm::Shown)
        return error.what();
    return SafeText(error.what());
}
