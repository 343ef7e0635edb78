// GNOME Settings' pages from the desktop entries of XDG data folders: which tiles they serve, and
// that opening one runs the entry's program with the page's name as an argument, with no shell.
#include "Freedesktop/Settings/GnomeSettingsPanes.hpp"

#include "Foundation/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace gnome_settings_panes_test {

void writeFile(const QString& path, const QByteArray& contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QByteArray panelEntry(const QString& exec, const QString& panel)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nNoDisplay=true\nX-GNOME-Settings-Panel=%1\n")
        .arg(panel, exec)
        .toUtf8();
}

// Runs a task to its end on this thread's event loop.
template <typename T>
T await(QCoro::Task<T> task)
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

class GnomeSettingsPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        data = root.filePath(QStringLiteral("share"));
        // A fake settings program that records its arguments, one a line.
        program = root.filePath(QStringLiteral("bin/fake-settings"));
        record = root.filePath(QStringLiteral("argv.txt"));
        writeFile(program, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                               .arg(record)
                               .toUtf8(),
                  true);
    }

    void addPanel(const QString& panel, const QString& exec, const QString& folder = {})
    {
        writeFile((folder.isEmpty() ? data : folder) + QStringLiteral("/applications/gnome-%1-panel.desktop").arg(panel), panelEntry(exec, panel));
    }

    QStringList recordedArguments()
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

    QTemporaryDir root;
    QString data;
    QString program;
    QString record;
};

TEST_F(GnomeSettingsPanesTest, TilesAreSupportedOnlyWhereAnInstalledEntryNamesTheirPage)
{
    addPanel(QStringLiteral("wifi"), program + QStringLiteral(" wifi"));
    addPanel(QStringLiteral("sound"), program);
    addPanel(QStringLiteral("display"), program + QStringLiteral(" display"));
    addPanel(QStringLiteral("region"), program);
    // An application entry without a page is not a page.
    writeFile(data + QStringLiteral("/applications/editor.desktop"), "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    // A hidden entry removes its page.
    writeFile(data + QStringLiteral("/applications/gnome-bluetooth-panel.desktop"),
              "[Desktop Entry]\nType=Application\nName=Bluetooth\nExec=x\nHidden=true\nX-GNOME-Settings-Panel=bluetooth\n");
    const GnomeSettingsPanes panes(GnomeSettingsPanes::readIndex({data}));

    const struct {
        const char* settingsID;
        bool supported;
    } cases[] = {
        {"com.apple.wifi-settings-extension", true},
        {"com.apple.Sound-Settings.extension", true},
        {"com.apple.Displays-Settings.extension", true},
        {"com.apple.Localization-Settings.extension", true},
        {"com.apple.BluetoothSettings", false},              // its entry is hidden
        {"com.apple.Network-Settings.extension", false},     // no entry for "network"
        {"com.apple.systempreferences.AppleIDSettings:icloud", false}, // no GNOME page at all
        {"com.apple.Sound-Settings.extension?output", true}, // the id before its anchor
        {"", false},
        {"wifi", false}, // a page name is not a settings id
    };
    for (const auto& c : cases)
        EXPECT_EQ(panes.supports(QLatin1String(c.settingsID)), c.supported) << c.settingsID;
    EXPECT_FALSE(panes.hasLegacyPane(QStringLiteral("Sound.prefPane")));
}

TEST_F(GnomeSettingsPanesTest, WithoutPageEntriesNothingIsSupportedAndOpeningSaysWhy)
{
    writeFile(data + QStringLiteral("/applications/editor.desktop"), "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    GnomeSettingsPanes panes(GnomeSettingsPanes::readIndex({data, root.filePath(QStringLiteral("missing"))}));
    EXPECT_TRUE(panes.index().panels.isEmpty());
    for (const QString& id : GnomeSettingsPanes::knownSettingsIDs())
        EXPECT_FALSE(panes.supports(id)) << qPrintable(id);
    const std::optional<QString> error = await(panes.open(QStringLiteral("com.apple.wifi-settings-extension")));
    ASSERT_TRUE(error.has_value()) << "a page that is not installed is a failure";
    EXPECT_TRUE(error->contains(QStringLiteral("com.apple.wifi-settings-extension"))) << qPrintable(*error);
}

TEST_F(GnomeSettingsPanesTest, AnEarlierDataFolderWinsForTheSameEntry)
{
    const QString home = root.filePath(QStringLiteral("home-share"));
    addPanel(QStringLiteral("sound"), program + QStringLiteral(" --from-home"), home);
    addPanel(QStringLiteral("sound"), QStringLiteral("/nonexistent/settings"));
    const GnomeSettingsPanes::Index index = GnomeSettingsPanes::readIndex({home, data});
    ASSERT_TRUE(index.panels.contains(QStringLiteral("sound")));
    EXPECT_EQ(index.panels.value(QStringLiteral("sound")).command,
              (QStringList{program, QStringLiteral("--from-home"), QStringLiteral("sound")}));
}

TEST_F(GnomeSettingsPanesTest, OpeningRunsTheEntrysProgramWithThePageAsItsLastArgument)
{
    const struct {
        const char* exec;
        QStringList expected;
    } cases[] = {
        // An Exec that names the page already is not given it twice.
        {" sound", {QStringLiteral("sound")}},
        // One that does not gets it; a field code goes, quoting is undone.
        {" --verbose %U", {QStringLiteral("--verbose"), QStringLiteral("sound")}},
        {" \"two words\"", {QStringLiteral("two words"), QStringLiteral("sound")}},
    };
    for (const auto& c : cases) {
        QDir(data).removeRecursively();
        QFile::remove(record);
        addPanel(QStringLiteral("sound"), program + QLatin1String(c.exec));
        GnomeSettingsPanes panes(GnomeSettingsPanes::readIndex({data}));
        const std::optional<QString> error = await(panes.open(QStringLiteral("com.apple.Sound-Settings.extension")));
        EXPECT_FALSE(error.has_value()) << c.exec << ": " << qPrintable(error.value_or(QString()));
        EXPECT_EQ(recordedArguments(), c.expected) << c.exec;
    }
}

TEST_F(GnomeSettingsPanesTest, TheStartPageIsTheProgramAlone)
{
    addPanel(QStringLiteral("wifi"), program + QStringLiteral(" wifi"));
    GnomeSettingsPanes panes(GnomeSettingsPanes::readIndex({data}));
    EXPECT_FALSE(await(panes.openHome()).has_value());
    EXPECT_EQ(recordedArguments(), QStringList());
}

TEST_F(GnomeSettingsPanesTest, TheBackgroundReadMakesThePagesKnownWithoutBlockingTheCaller)
{
    addPanel(QStringLiteral("wifi"), program + QStringLiteral(" wifi"));
    GnomeSettingsPanes panes(QStringList{data});
    QElapsedTimer timer;
    timer.start();
    while (!panes.isLoaded() && timer.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_TRUE(panes.isLoaded());
    EXPECT_TRUE(panes.supports(QStringLiteral("com.apple.wifi-settings-extension")));
    // Opening straight away works as well: it waits for the read off this thread.
    GnomeSettingsPanes fresh(QStringList{data});
    EXPECT_FALSE(await(fresh.open(QStringLiteral("com.apple.wifi-settings-extension"))).has_value());
    EXPECT_EQ(recordedArguments(), QStringList{QStringLiteral("wifi")});
    SerialQueue::waitForSharedPoolWork(std::chrono::seconds(20));
}

TEST(GnomeSettingsPanesTable, EveryListedIdHasAPageAndAnchorsFallBackToTheirBase)
{
    for (const QString& id : GnomeSettingsPanes::knownSettingsIDs())
        EXPECT_FALSE(GnomeSettingsPanes::panelsFor(id).isEmpty()) << qPrintable(id);
    EXPECT_EQ(GnomeSettingsPanes::panelsFor(QStringLiteral("com.apple.wifi-settings-extension")).first(), QStringLiteral("wifi"));
    EXPECT_EQ(GnomeSettingsPanes::panelsFor(QStringLiteral("com.apple.Trackpad-Settings.extension")), QStringList{QStringLiteral("mouse")});
    EXPECT_TRUE(GnomeSettingsPanes::panelsFor(QStringLiteral("com.apple.WalletSettingsExtension")).isEmpty());
    EXPECT_EQ(GnomeSettingsPanes::panelsFor(QStringLiteral("com.apple.Sound-Settings.extension:anchor")), QStringList{QStringLiteral("sound")});
}

} // namespace gnome_settings_panes_test
