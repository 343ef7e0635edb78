#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Platform/Workspace/ApplicationPresence.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace trash_actions_test {

void write(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
}

TEST(AppStateTrashActions, AnEmptiedTrashShowsEmptyAtOnceDropsTheReadUnderWayAndIsReadAgain)
{
    Harness h;
    AppState& state = h.create();
    const QString files = h.folder.filePath("Trash/files");
    write(files + "/a.txt");
    write(files + "/b/c.txt");
    write(h.folder.filePath("Trash/info/a.txt.trashinfo"));
    write(h.folder.filePath("Documents/keep.txt"));
    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{2, 8}});
    ASSERT_EQ(state.trashInfo().itemCount, 2);

    state.refreshTrashInfo(); // under way while the Trash is emptied
    ASSERT_EQ(h.reads->trashReads.size(), 1u);
    auto stale = std::exchange(h.reads->trashReads, {})[0];
    SignalCounter changed(&state, &AppState::trashInfoChanged);
    state.emptyTrash();
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(state.trashInfo().itemCount, 0);
    EXPECT_EQ(state.trashInfo().totalBytes, 0);
    EXPECT_TRUE(QDir(files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(h.folder.filePath("Trash/info/a.txt.trashinfo")));
    EXPECT_TRUE(QFileInfo::exists(h.folder.filePath("Documents/keep.txt")));

    stale({TrashInfo{2, 8}});
    EXPECT_EQ(state.trashInfo().itemCount, 0) << "the read from before the emptying is dropped";
    h.scheduler.advance(119ms);
    EXPECT_TRUE(h.reads->trashReads.empty());
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.reads->trashReads.size(), 1u) << "the real figures are read 0.12 s later";
}

TEST(AppStateTrashActions, AnUnavailableSummaryOnlyAsksForTheDetailsAgain)
{
    Harness h;
    AppState& state = h.create();
    write(h.folder.filePath("Trash/files/a.txt"));
    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({std::nullopt});
    ASSERT_TRUE(state.isTrashInfoUnavailable());

    state.emptyTrash();
    EXPECT_EQ(h.reads->trashReads.size(), 1u) << "the details are asked for";
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(h.folder.filePath("Trash/files/a.txt"))) << "nothing is deleted";
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{1, 4}});
    EXPECT_FALSE(state.isTrashInfoUnavailable()) << "a readable summary clears the mark";
}

TEST(AppStateTrashActions, EachOutcomeOfAnEmptyCommand)
{
    struct Case {
        TrashCommandResult result;
        int itemCount;
        bool unavailable;
        int alerts;
        size_t immediateReads; // reads asked for at once
        size_t laterReads;     // reads 0.12 s later
    };
    const QList<Case> cases{
        {TrashCommandResult::succeeded, 0, false, 0, 0, 1},
        {TrashCommandResult::finderPermissionDenied, 3, true, 0, 1, 0},
        {TrashCommandResult::failed, 3, false, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Harness h;
        QStringList alerts;
        h.beforeCreate = [&](AppState::Environment& env) {
            env.applicationPresence = std::make_shared<platform::InMemoryApplicationPresence>();
            env.runModalAlert = [&](QMessageBox& box) {
                alerts.append(box.text());
                return 0;
            };
        };
        AppState& state = h.create();
        state.refreshTrashInfo();
        std::exchange(h.reads->trashReads, {})[0]({TrashInfo{3, 30}});
        state.handleEmptyTrashResult(c.result);
        const int raw = int(c.result);
        EXPECT_EQ(state.trashInfo().itemCount, c.itemCount) << raw;
        EXPECT_EQ(state.isTrashInfoUnavailable(), c.unavailable) << raw;
        EXPECT_EQ(alerts.size(), c.alerts) << raw;
        EXPECT_EQ(h.reads->trashReads.size(), c.immediateReads) << raw;
        h.reads->trashReads.clear();
        h.scheduler.advance(120ms);
        EXPECT_EQ(h.reads->trashReads.size(), c.laterReads) << raw;
    }
}

TEST(AppStateTrashActions, RequestsWithinTheDelayBecomeOneReadAfterTheLast)
{
    Harness h;
    AppState& state = h.create();
    for (int i = 0; i < 3; ++i) {
        state.refreshTrashInfoSoon();
        h.scheduler.advance(50ms);
    }
    EXPECT_TRUE(h.reads->trashReads.empty());
    h.scheduler.advance(69ms);
    EXPECT_TRUE(h.reads->trashReads.empty());
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.reads->trashReads.size(), 1u);
    h.scheduler.advance(1s);
    EXPECT_EQ(h.reads->trashReads.size(), 1u);
}

} // namespace trash_actions_test
