#include "App/QuaymarkCommandLine.hpp"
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

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setWindowTitle(QStringLiteral("Quaymark"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    panel.setGeometry(available.left(), available.top() + available.height() / 8, 320, available.height() * 3 / 4);
    panel.show();
    return app.exec();
}
