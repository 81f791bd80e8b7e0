#include "app/StartOptions.h"

#include <QFile>

std::optional<SStartOptions> ParseStartOptions(const QStringList& arguments, QString& error)
{
    SStartOptions options;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--demo"))
            options.bDemo = true;
        else if (argument == QLatin1String("--open"))
            options.bOpenAtStart = true;
        else if (argument.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        } else
            options.commandLinePorts.push_back(QFile::encodeName(argument).toStdString());
    }
    return options;
}

QString StartOptionsUsage()
{
    return QStringLiteral(
        "usage: marvane [--demo] [--open] [DEVICE...]\n"
        "  DEVICE   a serial device to list besides the system's ports, e.g. /dev/rfcomm0\n"
        "           or /dev/serial/by-id/usb-...\n"
        "  --demo   start a simulated terminal and select its port\n"
        "  --open   open the selected port once the window is up\n");
}
