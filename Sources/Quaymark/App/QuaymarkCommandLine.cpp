#include "App/QuaymarkCommandLine.hpp"

namespace quaymark {

QuaymarkCommandLine QuaymarkCommandLine::parse(const QStringList& arguments)
{
    QuaymarkCommandLine result;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.action = Action::ShowHelp;
            return result;
        }
        if (argument == QLatin1String("--version")) {
            result.action = Action::ShowVersion;
            return result;
        }
        if (argument == QLatin1String("--debug-keep-panels-open"))
            continue; // read by QuaymarkDebug
        // Qt's own platform switches (-platform, -display, ...) pass through to Qt.
        if (argument.startsWith(QLatin1String("--"))) {
            result.action = Action::Invalid;
            result.error = QStringLiteral("Unknown option: %1").arg(argument);
            return result;
        }
    }
    return result;
}

QString QuaymarkCommandLine::helpText(const QString& programName)
{
    return QStringLiteral(
               "Usage: %1 [--help] [--version]\n"
               "\n"
               "Quaymark: a floating panel beside the dock for running applications, their windows,\n"
               "browser tabs and assistant conversations.\n"
               "\n"
               "Options:\n"
               "  -h, --help   Show this text and exit.\n"
               "  --version    Show the version and exit.\n"
               "  --debug-keep-panels-open\n"
               "               Keep the main panel and the hover drawers open (development).\n"
               "\n"
               "Environment:\n"
               "  QUAYMARK_DESKTOP    Which desktop to show: x11, wayland, demo, or a JSON file describing a\n"
               "                      simulated desktop. Unset: the Wayland session where WAYLAND_DISPLAY is set,\n"
               "                      else the X11 desktop (the start waits for its window manager).\n"
               "  QUAYMARK_RESOURCES  Folder holding the program's resources.\n")
        .arg(programName);
}

QString QuaymarkCommandLine::versionText()
{
    return QStringLiteral("Quaymark %1").arg(QStringLiteral(QUAYMARK_VERSION));
}

} // namespace quaymark
