#include "App/QuaymarkCommandLine.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Platform/Platform.hpp"
#include "Platform/ScreenGeometry.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Support/QuaymarkAppearance.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>

using namespace quaymark;

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto commandLine = QuaymarkCommandLine::parse(arguments);
    switch (commandLine.action) {
    case QuaymarkCommandLine::Action::ShowHelp:
        std::fputs(qPrintable(QuaymarkCommandLine::helpText(QStringLiteral("Quaymark"))), stdout);
        return 0;
    case QuaymarkCommandLine::Action::ShowVersion:
        std::printf("%s\n", qPrintable(QuaymarkCommandLine::versionText()));
        return 0;
    case QuaymarkCommandLine::Action::Invalid:
        std::fprintf(stderr, "%s\n", qPrintable(commandLine.error));
        return 2;
    case QuaymarkCommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quaymark"));
    QApplication::setOrganizationName(QStringLiteral("Quaymark"));
    QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::system);

    // The desktop this program sees: the demo desktop, or the fixture named by QUAYMARK_DESKTOP.
    QString desktopPath = qEnvironmentVariable("QUAYMARK_DESKTOP");
    if (desktopPath.isEmpty())
        desktopPath = ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json"));
    if (desktopPath.isEmpty()) {
        std::fprintf(stderr, "Quaymark: the demo desktop Demo/desktop.json is missing from %s\n",
                     qPrintable(ResourceLocator::resourceDirectory()));
        return 1;
    }
    auto desktop = platform::SimulatedDesktop::fromFile(desktopPath);
    if (!desktop) {
        std::fprintf(stderr, "%s\n", qPrintable(desktop.error().message()));
        return 1;
    }
    platform::Platform::installShared((*desktop)->platform());

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setWindowTitle(QStringLiteral("Quaymark"));
    const auto primary = platform::Platform::shared().displays->primaryDisplay();
    const QRect available = primary ? platform::ScreenGeometry::toTopLeft(primary->visibleFrame, primary->frame).toRect()
                                    : QGuiApplication::primaryScreen()->availableGeometry();
    panel.setGeometry(available.left(), available.top() + available.height() / 8, 320, available.height() * 3 / 4);
    panel.show();
    return app.exec();
}
