// The settings programs of desktops other than GNOME, found on a search path of fixture scripts:
// which program each tile opens on which desktop, what a missing one says, and that opening runs
// the program with its arguments and no shell.
#include "Freedesktop/Settings/DesktopToolSettingsPanes.hpp"

#include "Foundation/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace desktop_tool_settings_panes_test {

template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto running = runner();
    QElapsedTimer timer;
    timer.start();
    while (!result && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    EXPECT_TRUE(result.has_value()) << "the task never finished";
    return result.value_or(T{});
}

class DesktopToolSettingsPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        bin = root.filePath(QStringLiteral("bin"));
        record = root.filePath(QStringLiteral("argv.txt"));
        ASSERT_TRUE(QDir().mkpath(bin));
    }
    // A program that records its name and arguments, one a line.
    void addTool(const QString& name)
    {
        QFile file(bin + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%1.part'\nmv '%1.part' '%1'\n")
                       .arg(record)
                       .toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    QStringList recorded()
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(record) && timer.elapsed() < 20000)
            QThread::msleep(10);
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<never ran>")};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString programOf(const DesktopToolSettingsPanes::Index& index, const char* id)
    {
        const QStringList command = index.commands.value(QLatin1String(id));
        return command.isEmpty() ? QString() : QFileInfo(command.first()).fileName() + (command.size() > 1 ? u' ' + command.mid(1).join(u' ') : QString());
    }

    QTemporaryDir root;
    QString bin;
    QString record;
};

TEST_F(DesktopToolSettingsPanesTest, EachDesktopOpensItsOwnProgramForATile)
{
    for (const char* tool : {"systemsettings", "xfce4-display-settings", "xfce4-settings-manager", "lxqt-config-monitor", "mate-display-properties",
                             "cinnamon-settings", "arandr", "pavucontrol", "xfce4-mouse-settings"})
        addTool(QLatin1String(tool));
    const struct {
        const char* desktops;
        const char* settingsID;
        const char* expected; // empty: unsupported
    } cases[] = {
        {"KDE", "com.apple.Displays-Settings.extension", "systemsettings kcm_kscreen"},
        {"KDE", "com.apple.Trackpad-Settings.extension", "systemsettings kcm_touchpad"},
        {"XFCE", "com.apple.Displays-Settings.extension", "xfce4-display-settings"},
        {"XFCE", "com.apple.Trackpad-Settings.extension", "xfce4-mouse-settings"},
        {"XFCE", "com.apple.Sound-Settings.extension", "pavucontrol"}, // the desktop-neutral tool
        {"LXQt", "com.apple.Displays-Settings.extension", "lxqt-config-monitor"},
        {"MATE", "com.apple.Displays-Settings.extension", "mate-display-properties"},
        {"X-Cinnamon", "com.apple.Displays-Settings.extension", "cinnamon-settings display"},
        {"ubuntu:KDE", "com.apple.Sound-Settings.extension", "systemsettings kcm_pulseaudio"},
        // A window manager alone: the dialogs that run anywhere, Xfce's first.
        {"openbox", "com.apple.Displays-Settings.extension", "xfce4-display-settings"},
        {"", "com.apple.Displays-Settings.extension", "xfce4-display-settings"},
        // KDE's own page, never another desktop's dialog on KDE.
        {"KDE", "com.apple.Wallpaper-Settings.extension", ""},
        // The Mac's privacy lists have no page on any of these desktops.
        {"KDE", "com.apple.preference.security?Privacy_AllFiles", ""},
        {"XFCE", "com.apple.preference.security?Privacy_ScreenCapture", ""},
        {"XFCE", "com.apple.WalletSettingsExtension", ""},
    };
    for (const auto& c : cases) {
        const QStringList desktops = QString::fromLatin1(c.desktops).split(u':', Qt::SkipEmptyParts);
        const DesktopToolSettingsPanes::Index index = DesktopToolSettingsPanes::readIndex(desktops, {bin});
        const DesktopToolSettingsPanes panes(index);
        const QString id = QLatin1String(c.settingsID);
        EXPECT_EQ(panes.supports(id), *c.expected != '\0') << c.desktops << " " << c.settingsID;
        if (*c.expected) {
            EXPECT_EQ(programOf(index, c.settingsID), QLatin1String(c.expected)) << c.desktops << " " << c.settingsID;
        }
    }
}

TEST_F(DesktopToolSettingsPanesTest, WithoutItsProgramATileIsUnsupportedAndSaysWhatWasLookedFor)
{
    DesktopToolSettingsPanes panes(DesktopToolSettingsPanes::readIndex({QStringLiteral("openbox")}, {bin}));
    for (const QString& id : DesktopToolSettingsPanes::knownSettingsIDs())
        EXPECT_FALSE(panes.supports(id)) << qPrintable(id);
    const std::optional<QString> displays = awaitTask(panes.open(QStringLiteral("com.apple.Displays-Settings.extension")));
    ASSERT_TRUE(displays.has_value());
    EXPECT_TRUE(displays->startsWith(QStringLiteral("openbox has no settings program for this installed"))) << qPrintable(*displays);
    EXPECT_TRUE(displays->contains(QStringLiteral("xfce4-display-settings"))) << qPrintable(*displays);
    EXPECT_TRUE(displays->contains(QStringLiteral("arandr"))) << qPrintable(*displays);
    const std::optional<QString> wallet = awaitTask(panes.open(QStringLiteral("com.apple.WalletSettingsExtension")));
    ASSERT_TRUE(wallet.has_value());
    EXPECT_EQ(*wallet, QStringLiteral("openbox has no settings page for this."));
    const std::optional<QString> home = awaitTask(panes.openHome());
    ASSERT_TRUE(home.has_value());
    EXPECT_TRUE(home->contains(QStringLiteral("xfce4-settings-manager"))) << qPrintable(*home);
    EXPECT_FALSE(QFile::exists(record)) << "nothing ran";
    // An empty search path finds nothing either (the test's own PATH is never read).
    EXPECT_TRUE(DesktopToolSettingsPanes::readIndex({QStringLiteral("XFCE")}, {}).commands.isEmpty());
}

TEST_F(DesktopToolSettingsPanesTest, OpeningRunsTheProgramWithItsArgumentsAndTheStartPageAlone)
{
    addTool(QStringLiteral("systemsettings"));
    DesktopToolSettingsPanes panes(QStringList{QStringLiteral("KDE")}, QStringList{bin});
    EXPECT_FALSE(awaitTask(panes.open(QStringLiteral("com.apple.Keyboard-Settings.extension"))).has_value());
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("systemsettings"), QStringLiteral("kcm_keyboard")}));
    EXPECT_TRUE(panes.isLoaded());
    QFile::remove(record);
    EXPECT_FALSE(awaitTask(panes.openHome()).has_value());
    EXPECT_EQ(recorded(), QStringList{QStringLiteral("systemsettings")});
    SerialQueue::waitForSharedPoolWork(std::chrono::seconds(20));
}

TEST(DesktopToolSettingsPanesChoice, GnomeKeepsItsOwnPanesEveryOtherDesktopTheTools)
{
    EXPECT_FALSE(DesktopToolSettingsPanes::servesDesktop({QStringLiteral("ubuntu"), QStringLiteral("GNOME")}));
    for (const char* desktop : {"KDE", "XFCE", "openbox", "LXQt", "X-Cinnamon"})
        EXPECT_TRUE(DesktopToolSettingsPanes::servesDesktop({QLatin1String(desktop)})) << desktop;
    EXPECT_TRUE(DesktopToolSettingsPanes::servesDesktop({}));
}

} // namespace desktop_tool_settings_panes_test
