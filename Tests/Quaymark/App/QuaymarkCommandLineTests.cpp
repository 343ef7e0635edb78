// The program's arguments: what each does, and the help and the manual page saying the same.
#include "App/QuaymarkCommandLine.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace quaymark;

namespace command_line_test {

TEST(QuaymarkCommandLine, EachArgumentDoesWhatItSays)
{
    using Action = QuaymarkCommandLine::Action;
    const struct {
        QStringList arguments;
        Action action;
    } cases[] = {
        {{}, Action::Run},
        {{"--help"}, Action::ShowHelp},
        {{"-h"}, Action::ShowHelp},
        {{"--version"}, Action::ShowVersion},
        {{"--debug-keep-panels-open"}, Action::Run},
        {{"-platform", "xcb"}, Action::Run}, // the toolkit's own
        {{"--no-such-option"}, Action::Invalid},
        {{"--debug-keep-panels-open", "--version"}, Action::ShowVersion},
    };
    for (const auto& c : cases) {
        const QuaymarkCommandLine parsed = QuaymarkCommandLine::parse(QStringList{"Quaymark"} + c.arguments);
        EXPECT_EQ(parsed.action, c.action) << qPrintable(c.arguments.join(u' '));
        if (c.action == Action::Invalid) {
            EXPECT_TRUE(parsed.error.contains(c.arguments.first())) << qPrintable(parsed.error);
        }
    }
}

// The long options, the environment variables and QUAYMARK_DESKTOP's values a text names.
struct Named {
    QSet<QString> options;
    QSet<QString> variables;
    QSet<QString> desktops;
};

Named named(QString text)
{
    // The manual's escapes and fonts read as plain text.
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    Named found;
    for (auto match = QRegularExpression(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)")).globalMatch(text); match.hasNext();)
        found.options.insert(match.next().captured(1));
    for (auto match = QRegularExpression(QStringLiteral("\\b(QUAYMARK_DESKTOP|QUAYMARK_RESOURCES|WAYLAND_DISPLAY)\\b")).globalMatch(text);
         match.hasNext();)
        found.variables.insert(match.next().captured(1));
    for (const char* desktop : {"x11", "wayland", "demo", "JSON file"})
        if (text.contains(QLatin1String(desktop)))
            found.desktops.insert(QLatin1String(desktop));
    return found;
}

TEST(QuaymarkCommandLine, TheHelpAndTheManualPageNameTheSameArgumentsAndDefaultDesktop)
{
    QFile manual(QStringLiteral(QUAYMARK_SOURCE_DIR "/../Packaging/man/Quaymark.1"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const Named page = named(QString::fromUtf8(manual.readAll()));
    const Named help = named(QuaymarkCommandLine::helpText(QStringLiteral("Quaymark")));
    // Every option the program takes, in both.
    for (const char* option : {"-h", "--help", "--version", "--debug-keep-panels-open"}) {
        EXPECT_TRUE(help.options.contains(QLatin1String(option))) << option;
        EXPECT_TRUE(page.options.contains(QLatin1String(option))) << option;
        EXPECT_NE(QuaymarkCommandLine::parse({"Quaymark", QLatin1String(option)}).action, QuaymarkCommandLine::Action::Invalid) << option;
    }
    EXPECT_EQ(help.desktops, page.desktops);
    EXPECT_EQ(help.desktops.size(), 4);
    EXPECT_TRUE(help.variables.contains(QStringLiteral("WAYLAND_DISPLAY")));
    EXPECT_TRUE(page.variables.contains(QStringLiteral("WAYLAND_DISPLAY")));
    EXPECT_TRUE(page.variables.contains(QStringLiteral("QUAYMARK_RESOURCES")));
    // Neither says the demo desktop stands in for a missing window manager.
    for (const QString& text : {QuaymarkCommandLine::helpText(QStringLiteral("Quaymark")), QString::fromUtf8((manual.seek(0), manual.readAll()))})
        EXPECT_TRUE(text.contains(QStringLiteral("waits for"))) << qPrintable(text);
}

} // namespace command_line_test
