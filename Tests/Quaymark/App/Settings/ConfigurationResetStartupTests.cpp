// The program started on a configuration file with one value it cannot read: the file as it was is
// kept beside the new one, every other setting loads, and the panel says what was reset and where
// the old file is. Started on a file a newer version wrote, it reads what it knows and says so.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/PanelNoticeCard.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QThread>

#include <algorithm>

using namespace quaymark;

namespace configuration_reset_startup_test {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ConfigurationResetStartup : public DemoDesktopStartup {};

TEST_F(ConfigurationResetStartup, ADamagedFileIsKeptAsideTheRestLoadsAndThePanelSaysSo)
{
    const QString path = dir.filePath("data/configuration.json");
    const QByteArray damaged = R"({"format": "com.quaymark.configuration", "version": 1, "configuration": {
        "appearance": {"theme": "dark", "panelFontSize": "big"}, "playback": {"defaultPlayerAppPath": "/Applications/P.app"},
        "futureSetting": "a key of a newer build"}})";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // The picture shows the test's folder as the home folder ("~/data/..."), not a path of the machine.
    const quaymark::testing::ScopedEnvironmentVariable home("HOME");
    const bool screenshot = !qEnvironmentVariableIsEmpty("QUAYMARK_SCREENSHOT_DIR");
    if (screenshot)
        qputenv("HOME", QFile::encodeName(dir.path()));
    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    QuaymarkConfigurationStore::Options options;
    options.coalesceDelay = std::chrono::milliseconds(0);
    startDelegate(options);
    ASSERT_TRUE(delegate->didStart());

    const QStringList kept = QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("configuration.json.bad-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(QFileInfo(path).dir().filePath(kept[0])), damaged) << "kept as it was";
    const QuaymarkConfiguration loaded = configuration->configuration();
    EXPECT_EQ(loaded.appearance.theme, QuaymarkTheme::dark) << "the rest of the settings load";
    EXPECT_EQ(loaded.playback.defaultPlayerAppPath, QStringLiteral("/Applications/P.app"));
    EXPECT_EQ(loaded.appearance.panelFontSize, 14);
    ASSERT_TRUE(configuration->flush().has_value());
    const auto written = QuaymarkConfigurationCodec::decode(fileBytes(path));
    ASSERT_TRUE(written.has_value()) << "the file is whole again";
    EXPECT_EQ(written->configuration.appearance.theme, QuaymarkTheme::dark);

    PanelView* panel = delegate->panelView();
    ASSERT_NE(panel, nullptr);
    PanelNoticeCard* notice = panel->configurationNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isHidden()) << "the user is told";
    EXPECT_EQ(notice->title(), QStringLiteral("Settings Reset"));
    EXPECT_TRUE(notice->message().contains(QStringLiteral("appearance.panelFontSize"))) << notice->message().toStdString();
    QString shown = notice->message();
    shown.remove(QChar(0x200B)); // where the path may wrap
    QString keptPath = QFileInfo(path).dir().filePath(kept[0]);
    if (keptPath.startsWith(QDir::homePath() + u'/'))
        keptPath = u'~' + keptPath.mid(QDir::homePath().size());
    EXPECT_TRUE(shown.contains(keptPath)) << shown.toStdString();
    // With QUAYMARK_SCREENSHOT_DIR set (scripts/screenshot-settings-reset-notice, under Xvfb) the
    // panel with its notice is saved.
    if (const QString shots = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !shots.isEmpty()) {
        PanelController& controller = delegate->mainPanel()->panel();
        controller.show(PanelDisplayReason::pinned(), controller.interactionScreen(), false, false, false);
        for (int i = 0; i < 150; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(std::chrono::milliseconds(20));
            QThread::msleep(5);
        }
        ASSERT_TRUE(controller.isShown());
        ASSERT_TRUE(panel->window()->grab().save(QDir(shots).filePath(QStringLiteral("settings-reset-notice.png"))));
    }
    const QStringList lines = log.snapshot().persistentEntries;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("Configuration values reset to their defaults: appearance.panelFontSize"));
    }));
}

// Started on a file version 3 wrote; `alsoReset`: one known value of it does not read.
class NewerConfigurationStartup : public DemoDesktopStartup {
protected:
    void startOnNewerFile(bool alsoReset)
    {
        const QString path = dir.filePath("data/configuration.json");
        const QByteArray bytes = QByteArrayLiteral(R"({"format": "com.quaymark.configuration", "version": 3, "configuration": {
            "appearance": {"theme": "dark")")
            + (alsoReset ? QByteArrayLiteral(R"(, "panelFontSize": "big")") : QByteArray())
            + QByteArrayLiteral(R"(}, "futureSetting": "a key of a newer build"}})");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        QuaymarkConfigurationStore::Options options;
        options.coalesceDelay = std::chrono::milliseconds(0);
        startDelegate(options);
        ASSERT_TRUE(delegate->didStart());
        EXPECT_EQ(configuration->configuration().appearance.theme, QuaymarkTheme::dark) << "what it knows loads";

        PanelView* panel = delegate->panelView();
        ASSERT_NE(panel, nullptr);
        PanelNoticeCard* notice = panel->configurationNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->isHidden()) << "the user is told";
        EXPECT_EQ(notice->title(), alsoReset ? QStringLiteral("Settings Reset") : QStringLiteral("Settings From a Newer Quaymark"));
        EXPECT_TRUE(notice->message().contains(
            QStringLiteral("A newer version of Quaymark wrote your settings file (version 3; this one reads version 1)")))
            << notice->message().toStdString();
        EXPECT_EQ(notice->message().contains(QStringLiteral("appearance.panelFontSize")), alsoReset) << notice->message().toStdString();
    }
};

TEST_F(NewerConfigurationStartup, WhatItKnowsLoadsAndThePanelSaysANewerVersionWroteTheFile)
{
    startOnNewerFile(false);
}

TEST_F(NewerConfigurationStartup, WithAValueResetTooOneNoticeSaysBoth)
{
    startOnNewerFile(true);
}

} // namespace configuration_reset_startup_test
