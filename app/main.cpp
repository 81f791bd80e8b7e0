#include "app/MarvaneApp.h"

#include <cstdio>

int main(int argc, char** argv)
{
    CMarvaneApp app(argc, argv);
    QString error;
    const auto options = ParseStartOptions(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "marvane: %s\n%s", qPrintable(error), qPrintable(StartOptionsUsage()));
        return 2;
    }
    app.InitInstance(*options);
    return 0;
}
