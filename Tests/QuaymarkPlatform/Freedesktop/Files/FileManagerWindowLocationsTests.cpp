// The folders of the file manager's windows from FileManager1's OpenWindowsWithLocations, served
// by a fake file manager on a private bus.
#include "Freedesktop/Files/FileManagerReveal.hpp"

#include "Support/FakeFileManager1.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>

#include <future>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

using Locations = QMap<QString, QStringList>;
using quaymark::testing::FakeFileManager1;

class FileManagerWindowLocationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "no dbus-daemon";
        server = bus.connect(QStringLiteral("file-manager-server"));
        client = bus.connect(QStringLiteral("file-manager-client"));
    }
    void serve()
    {
        ASSERT_TRUE(fileManager.serve(server));
    }
    // The blocking read off the test's thread, this thread serving the bus meanwhile.
    std::optional<FileManagerWindows> read()
    {
        FileManagerReveal reveal(client);
        auto answer = std::async(std::launch::async, [&] { return reveal.openWindows(seconds(30)); });
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return answer.get();
    }

    FakeFileManager1 fileManager;
    platform::testing::PrivateBus bus;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
};

TEST_F(FileManagerWindowLocationsTest, TheWindowsFoldersComeWithTheProcessThatAnswersForThem)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    fileManager.windows = Locations{{QStringLiteral("/org/gnome/Nautilus/window/1"), {QStringLiteral("file:///home/u/Projects")}},
                                    {QStringLiteral("/org/gnome/Nautilus/window/2"),
                                     {QStringLiteral("recent:///"), QStringLiteral("file:///home/u/My%20Notes"), QStringLiteral("file:///tmp")}}};
    const std::optional<FileManagerWindows> windows = read();
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->ownerPID, qint64(QCoreApplication::applicationPid())) << "the fake serves from this process";
    EXPECT_EQ(windows->windows,
              (QList<FileManagerWindow>{{QStringLiteral("/org/gnome/Nautilus/window/1"), {QUrl::fromLocalFile(QStringLiteral("/home/u/Projects"))}},
                                        {QStringLiteral("/org/gnome/Nautilus/window/2"),
                                         {QUrl::fromLocalFile(QStringLiteral("/home/u/My Notes")), QUrl::fromLocalFile(QStringLiteral("/tmp"))}}}));
}

// No file manager, or one without the property: nothing is known, plainly.
TEST_F(FileManagerWindowLocationsTest, AFileManagerThatDoesNotTellItsWindowsGivesNone)
{
    EXPECT_EQ(read(), std::nullopt) << "no file manager on the bus";
    ASSERT_NO_FATAL_FAILURE(serve());
    EXPECT_EQ(read(), std::nullopt) << "a file manager without the property";
}

TEST(FileManagerWindowLocations, OnlyLocalFoldersAreKeptWithinBounds)
{
    Locations value;
    value.insert(QStringLiteral("remote"), {QStringLiteral("sftp://host/home"), QStringLiteral("trash:///"), QStringLiteral("not a url")});
    value.insert(QStringLiteral("relative"), {QStringLiteral("file:relative"), QStringLiteral("file:///ok")});
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("file:///d%1").arg(i);
    value.insert(QStringLiteral("many"), many);
    value.insert(QStringLiteral("long"), {QStringLiteral("file:///") + QString(FileManagerReveal::maximumLocationBytes, u'a')});
    const QList<FileManagerWindow> windows = FileManagerReveal::windowsOf(value);
    ASSERT_EQ(windows.size(), 2) << "windows without a local folder are left out";
    EXPECT_EQ(windows.at(0).id, QStringLiteral("many"));
    EXPECT_EQ(windows.at(0).locations.size(), FileManagerReveal::maximumLocations);
    EXPECT_EQ(windows.at(1).locations, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/ok"))});
    Locations crowd;
    for (int i = 0; i < 200; ++i)
        crowd.insert(QStringLiteral("w%1").arg(i, 3, 10, QChar(u'0')), {QStringLiteral("file:///x")});
    EXPECT_EQ(FileManagerReveal::windowsOf(crowd).size(), FileManagerReveal::maximumWindows);
}

} // namespace

namespace {

TEST_F(FileManagerWindowLocationsTest, TheAnsweringProgramIsTheExecutableOfTheNamesOwner)
{
    FileManagerReveal reveal(client);
    const auto ask = [&] {
        auto answer = std::async(std::launch::async, [&] { return reveal.answeringProgram(seconds(30)); });
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return answer.get();
    };
    EXPECT_EQ(ask(), std::nullopt) << "nobody owns the name and the private bus starts nothing";
    ASSERT_NO_FATAL_FAILURE(serve());
    const std::optional<QString> program = ask();
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(*program, QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))) << "this process serves the name";
}

TEST(FileManagerActivationFile, TheProgramIsTheFirstWordOfExecForTheNamedService)
{
    const QString name = FileManagerReveal::service;
    const struct {
        const char* file;
        std::optional<QString> program;
    } cases[] = {
        {"[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=/usr/bin/thunar --daemon\n", QStringLiteral("/usr/bin/thunar")},
        {"# comment\n[D-BUS Service]\nExec=/usr/bin/nautilus --gapplication-service\nName=org.freedesktop.FileManager1\n",
         QStringLiteral("/usr/bin/nautilus")},
        {"[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/usr/bin/dunst\n", std::nullopt},
        {"[Other]\nName=org.freedesktop.FileManager1\nExec=/usr/bin/wrong\n", std::nullopt},
        {"[D-BUS Service]\nName=org.freedesktop.FileManager1\n", std::nullopt},
        {"[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=   \n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileManagerReveal::activationProgram(QByteArray(c.file), name), c.program) << c.file;
}

} // namespace
