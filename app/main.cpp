/*
 * Answers help, version and usage errors itself, with status 0 or 2, and hands other starts to the
 * application object.
 */
#include "app/MarvaneApp.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Read before Qt starts: help, version and a usage error need no display.
    std::string error;
    const auto options = ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "marvane: %s\n%s", error.c_str(), StartOptionsUsage());
        return 2;
    }
    // Help wins when --version is given as well.
    if (options->bHelp) {
        std::fputs(StartOptionsUsage(), stdout);
        return 0;
    }
    if (options->bVersion) {
        std::printf("marvane %s\n", MARVANE_VERSION);
        return 0;
    }
    // A count of 1 presents the program name alone, which keeps the options from Qt.
    int qtArgc = 1;
    CMarvaneApp app(qtArgc, argv);
    app.InitInstance(*options);
    return 0;
}
