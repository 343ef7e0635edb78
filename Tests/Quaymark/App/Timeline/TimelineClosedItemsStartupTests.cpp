#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"

#include <QTimeZone>

// The store of threads and notes closed from the time list in the started program: it reads what
// an earlier run left, and a change made just before the end is on disk when the program ends.

namespace quaymark {
namespace {

class TimelineClosedItemsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().setData(stored, TimelineClosedItemStore::runtimeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().setData(std::nullopt, TimelineClosedItemStore::runtimeKey);
    }

    // Closed an hour after 2001-01-01 and never reopened.
    const QByteArray stored{R"({"thread:earlier-run":{"activityAt":3000,"closedAt":3600}})"};
};

TEST_F(TimelineClosedItemsStartup, ReadsTheEarlierRunAndWritesALateChangeAtTheEnd)
{
    TimelineClosedItemStore* store = TimelineClosedItemStore::shared();
    ASSERT_NE(store, nullptr) << "start-up installs the store";
    ASSERT_TRUE(store->entries().contains(QStringLiteral("thread:earlier-run")));
    const QDateTime activity = QDateTime(QDate(2001, 1, 1), QTime(0, 50), QTimeZone::utc());
    EXPECT_EQ(store->closedAt(QStringLiteral("thread:earlier-run"), activity),
              QDateTime(QDate(2001, 1, 1), QTime(1, 0), QTimeZone::utc()));

    store->markClosed(QStringLiteral("notion:0F8E6C1A-1111-4A2B-9C3D-ABCDEF012345"), scheduler.clock().now());
    scheduler.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(store->hasPendingSave()) << "changed less than a second ago";

    delegate->applicationWillTerminate();

    const QMap<QString, QByteArray> onDisk = QuaymarkRuntimeStore::load(QuaymarkRuntimeStore::shared().filePath());
    const auto saved = TimelineClosedItemStore::decode(onDisk.value(TimelineClosedItemStore::runtimeKey));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->contains(QStringLiteral("thread:earlier-run")));
    EXPECT_TRUE(saved->contains(QStringLiteral("notion:0F8E6C1A-1111-4A2B-9C3D-ABCDEF012345")));
}

} // namespace
} // namespace quaymark
