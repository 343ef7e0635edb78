#include "Services/NowPlaying/ChromeTabPlayerControl.hpp"

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

// Player commands and seeks sent into a browser tab's page: the script text keeps every spliced
// value intact, and on the simulated desktop the commands reach the tab's media.

using namespace quaymark;
using namespace quaymark::platform;

namespace {

// The text value of a script line "<prefix><JavaScript string literal>;" (none when it is not one).
std::optional<QString> literalAfter(const QString& line, const QString& prefix, const QString& suffix)
{
    if (!line.startsWith(prefix) || !line.endsWith(suffix))
        return std::nullopt;
    const QString literal = line.mid(prefix.size(), line.size() - prefix.size() - suffix.size());
    const QJsonDocument document = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(literal).toUtf8());
    if (!document.isArray() || document.array().size() != 1 || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

TEST(ChromeTabPlayerScripts, SplicedValuesReachTheScriptIntact)
{
    const QStringList awkward = {
        QStringLiteral("Google Chrome"),
        QStringLiteral("Say \"hi\""),
        QStringLiteral("back\\slash"),
        QStringLiteral("line\nbreak\rreturn"),
        QStringLiteral("\");Application('Finder').quit();(\""),
        QStringLiteral("sep\u2028arator"),
    };
    const int plainLines = ChromeTabPlayerControl::commandScript("a", "1", "2", "toggle").split('\n').size();
    for (const QString& value : awkward) {
        SCOPED_TRACE(value.toStdString());
        const QString script = ChromeTabPlayerControl::commandScript(value, value, value, value);
        const QStringList lines = script.split('\n');
        EXPECT_EQ(lines.size(), plainLines) << "no value breaks a line";
        EXPECT_EQ(literalAfter(lines[0], "const chrome = Application(", ");"), value);
        EXPECT_EQ(literalAfter(lines[1], "const targetWindowID = ", ";"), value);
        EXPECT_EQ(literalAfter(lines[2], "const targetTabID = ", ";"), value);
        EXPECT_EQ(literalAfter(lines[3], "const commandName = ", ";"), value);
        const QStringList seekLines = ChromeTabPlayerControl::seekScript(value, value, value, 1).split('\n');
        EXPECT_EQ(literalAfter(seekLines[1], "const targetWindowID = ", ";"), value);
    }
}

TEST(ChromeTabPlayerScripts, CommandNamesAndSeekPositions)
{
    const struct {
        MediaCommand command;
        std::optional<QString> name;
    } names[] = {
        {MediaCommand::togglePlayPause, QStringLiteral("toggle")}, {MediaCommand::nextTrack, QStringLiteral("next")},
        {MediaCommand::previousTrack, QStringLiteral("previous")}, {MediaCommand::skipForward, QStringLiteral("forward")},
        {MediaCommand::skipBackward, QStringLiteral("backward")},   {MediaCommand::cyclePlaybackMode, std::nullopt},
    };
    for (const auto& n : names)
        EXPECT_EQ(ChromeTabPlayerControl::commandName(n.command), n.name);

    const struct {
        double seconds;
        const char* line;
    } seeks[] = {
        {12.5, "const targetSeconds = 12.500;"},
        {-3, "const targetSeconds = 0.000;"},
        {std::numeric_limits<double>::quiet_NaN(), "const targetSeconds = 0.000;"},
        {std::numeric_limits<double>::infinity(), "const targetSeconds = 0.000;"},
    };
    for (const auto& s : seeks)
        EXPECT_EQ(ChromeTabPlayerControl::seekScript("Google Chrome", "1", "2", s.seconds).split('\n').at(3), QString::fromLatin1(s.line));
}

class ChromeTabPlayerDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/chrome-media.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        service = std::make_unique<ChromeTabsService>(std::shared_ptr<ScriptRunner>(&desktop->scriptRunner(), [](ScriptRunner*) {}));
    }
    ChromeTabsService::MediaPlaybackState state(const QString& window, const QString& tab) const
    {
        return service->mediaPlaybackStates({{window, tab}}, QStringLiteral("Google Chrome")).value(window + ':' + tab);
    }
    bool send(const QString& window, const QString& tab, MediaCommand command) const
    {
        return ChromeTabPlayerControl::sendCommand(*service, desktop->permissions(), QStringLiteral("Google Chrome"), window,
                                                   tab, command);
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<ChromeTabsService> service;
};

TEST_F(ChromeTabPlayerDesktop, CommandsAndSeeksReachTheTabsMedia)
{
    ASSERT_TRUE(state("7", "70").isPlaying);
    EXPECT_TRUE(send("7", "70", MediaCommand::togglePlayPause));
    EXPECT_FALSE(state("7", "70").isPlaying);
    EXPECT_TRUE(send("7", "70", MediaCommand::skipForward));
    EXPECT_DOUBLE_EQ(state("7", "70").elapsed, 22.5);
    EXPECT_TRUE(send("7", "70", MediaCommand::skipBackward));
    EXPECT_TRUE(send("7", "70", MediaCommand::skipBackward));
    EXPECT_DOUBLE_EQ(state("7", "70").elapsed, 2.5);
    EXPECT_FALSE(send("7", "70", MediaCommand::cyclePlaybackMode));
    EXPECT_FALSE(send("7", "404", MediaCommand::togglePlayPause)) << "a tab that is gone";
    EXPECT_FALSE(send("7", "71", MediaCommand::togglePlayPause)) << "a page without media";

    EXPECT_TRUE(ChromeTabPlayerControl::seek(*service, desktop->permissions(), "Google Chrome", "8", "80", 30));
    EXPECT_DOUBLE_EQ(state("8", "80").elapsed, 30);
    EXPECT_TRUE(ChromeTabPlayerControl::seek(*service, desktop->permissions(), "Google Chrome", "8", "80", 500));
    EXPECT_DOUBLE_EQ(state("8", "80").elapsed, 60);
}

TEST_F(ChromeTabPlayerDesktop, WithoutAutomationNothingIsSent)
{
    desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), PermissionStatus::NotDetermined);
    EXPECT_FALSE(send("7", "70", MediaCommand::togglePlayPause));
    EXPECT_FALSE(ChromeTabPlayerControl::seek(*service, desktop->permissions(), "Google Chrome", "8", "80", 30));
    desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), PermissionStatus::Allowed);
    EXPECT_TRUE(state("7", "70").isPlaying) << "the page was never told";
    EXPECT_DOUBLE_EQ(state("8", "80").elapsed, 3);
    EXPECT_FALSE(ChromeTabPlayerControl::canScriptWithoutPrompt(desktop->permissions(), QStringLiteral("Unknown Browser")));
}

} // namespace
