#include "Services/Apps/NotificationBadgeSourceWatch.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/FakeFileEvents.hpp"
#include "Simulated/Accessibility/SimulatedStatusLabels.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

class NotificationBadgeSourceWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        databasePath = home.filePath(QStringLiteral("Library/Group Containers/usernoted/db2/db"));
    }
    std::unique_ptr<NotificationBadgeSourceWatch> make(std::shared_ptr<platform::StatusLabels> labels)
    {
        auto watch = std::make_unique<NotificationBadgeSourceWatch>(std::move(labels), fileEvents, databasePath);
        QObject::connect(watch.get(), &NotificationBadgeSourceWatch::changed, [this] { ++changes; });
        return watch;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    QString databasePath;
    std::shared_ptr<FakeFileEvents> fileEvents = std::make_shared<FakeFileEvents>();
    int changes = 0;
};

TEST_F(NotificationBadgeSourceWatchTest, TheDatabaseIsWatchedFromTheNearestFolderUntilItAppears)
{
    auto watch = make(std::make_shared<platform::SimulatedStatusLabels>());
    EXPECT_TRUE(watch->coversEverySource());
    EXPECT_EQ(watch->watchedPaths(), QStringList{home.path()}) << "the nearest folder that exists";

    // The database comes: its folder appears, then the files in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(databasePath).absolutePath()));
    for (const QString& file : {databasePath, databasePath + "-wal"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fileEvents->fire(home.path());
    settle();
    EXPECT_EQ(changes, 1);
    const QString folder = QFileInfo(databasePath).absolutePath();
    EXPECT_EQ(watch->watchedPaths(), (QStringList{folder, databasePath, databasePath + "-wal"}));

    // A write to the log is a change.
    fileEvents->fire(databasePath + "-wal");
    settle();
    EXPECT_EQ(changes, 2);
}

TEST_F(NotificationBadgeSourceWatchTest, LabelChangesAreAnnouncedOnceEachOnTheMainThread)
{
    auto labels = std::make_shared<platform::SimulatedStatusLabels>();
    auto watch = make(labels);
    platform::SimulatedDesktopState state;
    platform::SimulatedApplication mail;
    mail.info.pid = 7;
    mail.isRunning = true;
    mail.statusLabel = QStringLiteral("3");
    state.applications.append(mail);

    labels->sync(state);
    settle();
    EXPECT_EQ(changes, 1);
    labels->sync(state);
    settle();
    EXPECT_EQ(changes, 1) << "the same labels again are no change";
    state.applications.first().statusLabel = QStringLiteral("4");
    labels->sync(state);
    settle();
    EXPECT_EQ(changes, 2);

    watch.reset();
    state.applications.first().statusLabel.reset();
    labels->sync(state); // nobody listens any more
    settle();
    EXPECT_EQ(changes, 2);
}

TEST_F(NotificationBadgeSourceWatchTest, WhatCannotBeWatchedLeavesTheTimerInCharge)
{
    struct Case {
        const char* name;
        bool labelsAvailable;
        bool folderRefused;
        bool withFileEvents;
    };
    for (const Case& c : {Case{"labels through the tool", false, false, true}, Case{"folder refused", true, true, true},
                          Case{"no file events", true, false, false}}) {
        SCOPED_TRACE(c.name);
        auto labels = std::make_shared<platform::SimulatedStatusLabels>();
        labels->setAvailable(c.labelsAvailable);
        fileEvents = std::make_shared<FakeFileEvents>();
        if (c.folderRefused)
            fileEvents->refuse(home.path());
        if (!c.withFileEvents)
            fileEvents.reset();
        EXPECT_FALSE(make(labels)->coversEverySource());
    }
}

// The user's own desktop has no notification database: labels that announce their changes are
// every source, and nothing is polled; labels that cannot be read still leave the timer in charge.
TEST_F(NotificationBadgeSourceWatchTest, WithoutADatabaseAnnouncedLabelsAreEverySource)
{
    struct Case {
        const char* name;
        bool labelsAvailable;
        bool withFileEvents;
        bool covers;
    };
    databasePath.clear();
    for (const Case& c : {Case{"file events", true, true, true}, Case{"no file events", true, false, true},
                          Case{"labels unavailable", false, true, false}}) {
        SCOPED_TRACE(c.name);
        auto labels = std::make_shared<platform::SimulatedStatusLabels>();
        labels->setAvailable(c.labelsAvailable);
        fileEvents = c.withFileEvents ? std::make_shared<FakeFileEvents>() : nullptr;
        const auto watch = make(labels);
        EXPECT_EQ(watch->coversEverySource(), c.covers);
        EXPECT_TRUE(watch->watchedPaths().isEmpty());
    }
}

} // namespace
