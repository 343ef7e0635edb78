// The settings drawer's recent-use history: its stored text, cleaning and bound, the collapsed and
// expanded group with its age bands, and the snapshot the drawer keeps while it is open.
#include "Services/SettingsDrawer/SettingsDrawerRecentUsePolicy.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/NotificationCenter.hpp"

#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using RecentEntry = SettingsDrawerRecentUseEntry;
namespace RecentStore = SettingsDrawerRecentUseStore;
namespace RecentPolicy = SettingsDrawerRecentUsePolicy;

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

RecentEntry used(const QString& id, double secondsAgo)
{
    return {id, kNow.addMSecs(std::llround(-secondsAgo * 1000))};
}

QStringList idsOf(const QList<RecentEntry>& entries)
{
    QStringList ids;
    for (const RecentEntry& entry : entries)
        ids.append(entry.itemID);
    return ids;
}

QSet<QString> idSet(const QStringList& ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

QStringList numbered(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("tile%1").arg(i));
    return ids;
}

TEST(SettingsDrawerRecentUseStoreTest, UsingATileMovesItToTheFrontOnce)
{
    QList<RecentEntry> history;
    history = RecentStore::remembering(QStringLiteral("wifi"), history, kNow.addSecs(-60));
    history = RecentStore::remembering(QStringLiteral("sound"), history, kNow.addSecs(-30));
    history = RecentStore::remembering(QStringLiteral("wifi"), history, kNow);
    EXPECT_EQ(history, (QList<RecentEntry>{{"wifi", kNow}, {"sound", kNow.addSecs(-30)}}));
    // An empty identifier records nothing, not even a cleaning of what is there.
    const QList<RecentEntry> unsorted{used("a", 50), used("b", 10)};
    EXPECT_EQ(RecentStore::remembering(QString(), unsorted, kNow), unsorted);
    // A use with an earlier clock than the others does not go to the front.
    EXPECT_EQ(idsOf(RecentStore::remembering(QStringLiteral("late"), {used("a", 0)}, kNow.addSecs(-5))), (QStringList{"a", "late"}));
}

TEST(SettingsDrawerRecentUseStoreTest, TheHistoryKeepsTheEightyNewestTiles)
{
    QList<RecentEntry> history;
    const QStringList ids = numbered(81);
    for (int i = 0; i < ids.size(); ++i)
        history = RecentStore::remembering(ids[i], history, kNow.addSecs(i));
    ASSERT_EQ(history.size(), RecentStore::kMaximumEntries);
    EXPECT_EQ(history.front().itemID, QStringLiteral("tile80"));
    EXPECT_EQ(history.back().itemID, QStringLiteral("tile1"));
    const QList<RecentEntry> read = RecentStore::entries(RecentStore::text(history));
    EXPECT_EQ(read, history);
    EXPECT_FALSE(idsOf(read).contains(QStringLiteral("tile0"))) << "the oldest left the stored text";

    // Stored text longer than the bound reads as its 80 newest, and writes them back.
    QList<RecentEntry> longer;
    for (int i = 0; i < 100; ++i)
        longer.append(used(QStringLiteral("t%1").arg(i), i));
    QString text = QStringLiteral("[");
    for (int i = 0; i < longer.size(); ++i)
        text += QStringLiteral("%1{\"itemID\":\"%2\",\"usedAt\":%3}")
                    .arg(i ? QStringLiteral(",") : QString(), longer[i].itemID)
                    .arg(RecentStore::referenceSeconds(longer[i].usedAt), 0, 'f', 3);
    text += QStringLiteral("]");
    EXPECT_EQ(idsOf(RecentStore::entries(text)), idsOf(longer.first(80)));
}

TEST(SettingsDrawerRecentUseStoreTest, TheStoredTextIsACompactArrayOfReferenceSeconds)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const QList<RecentEntry> history{{QStringLiteral("wifi"), reference.addMSecs(1500)}, {QStringLiteral("dock"), reference}};
    EXPECT_EQ(RecentStore::text(history), QStringLiteral(R"([{"itemID":"wifi","usedAt":1.5},{"itemID":"dock","usedAt":0}])"));
    // Any layout of the same data reads, in any order, with repeats: the newest use of each tile.
    const QString loose = QStringLiteral(R"(
        [ {"usedAt": 10, "itemID": "a", "extra": [1, 2]},
          {"itemID": "b", "usedAt": 30.25},
          {"itemID": "a", "usedAt": 40},
          {"itemID": "a", "usedAt": 20} ])");
    EXPECT_EQ(RecentStore::entries(loose), (QList<RecentEntry>{{"a", reference.addSecs(40)}, {"b", reference.addMSecs(30250)}}));
}

TEST(SettingsDrawerRecentUseStoreTest, TextThatIsNotAHistoryReadsAsEmpty)
{
    const char* const texts[] = {
        "",
        "not json",
        "{}",
        "[1]",
        R"([{"itemID":"a"}])",
        R"([{"itemID":7,"usedAt":1}])",
        R"([{"itemID":"a","usedAt":"yesterday"}])",
        R"([{"itemID":"a","usedAt":1},{"itemID":"b"}])",
        R"([{"itemID":"a","usedAt":1e300}])",
        R"([{"itemID":"a","usedAt":1})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(RecentStore::entries(QString::fromUtf8(text)).isEmpty());
    }
    EXPECT_TRUE(RecentStore::entries(QString(RecentStore::kMaximumTextBytes, QLatin1Char(' ')) + QStringLiteral("[]")).isEmpty());
}

TEST(SettingsDrawerRecentUseStoreTest, EqualTimesAreOrderedByIdentifierWithNumbersByValue)
{
    const QList<RecentEntry> same{used("item10", 0), used("Item3", 0), used("item2", 0), used("older", 5)};
    EXPECT_EQ(idsOf(RecentStore::unique(same)), (QStringList{"item2", "Item3", "item10", "older"}));
}

TEST(SettingsDrawerRecentUseStoreTest, OnlyTilesThatStillExistAreValid)
{
    const QList<RecentEntry> history{used("gone", 1), used("wifi", 2), used("wifi", 3), used("dock", 4)};
    EXPECT_EQ(idsOf(RecentStore::validEntries(history, {QStringLiteral("wifi"), QStringLiteral("dock")})), (QStringList{"wifi", "dock"}));
    EXPECT_TRUE(RecentStore::validEntries(history, {}).isEmpty());
}

TEST(SettingsDrawerRecentUsePolicyTest, TheCollapsedGroupShowsTwelveAndTheButtonCountsTheRest)
{
    struct Row {
        int valid;
        bool expanded;
        int shown;
        std::optional<int> hidden;
        const char* button;
    };
    const Row rows[] = {
        {0, false, 0, std::nullopt, ""},  {12, false, 12, std::nullopt, ""}, {12, true, 12, std::nullopt, ""},
        {13, false, 12, 1, "All"},        {13, true, 13, 1, "Collapse"},     {80, false, 12, 68, "All"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.valid << (row.expanded ? " expanded" : " collapsed"));
        const QStringList ids = numbered(row.valid);
        QList<RecentEntry> history;
        for (int i = 0; i < ids.size(); ++i)
            history.append(used(ids[i], i));
        // A tile no longer in the catalogue is left out at once.
        history.prepend(used(QStringLiteral("removed"), 0));
        const SettingsDrawerRecentUseOverview overview = RecentPolicy::overview(history, idSet(ids), row.expanded, kNow);
        EXPECT_EQ(overview.itemIDs, ids.first(row.shown));
        ASSERT_EQ(overview.expansion.has_value(), row.hidden.has_value());
        if (row.hidden) {
            EXPECT_EQ(overview.expansion->groupID, QStringLiteral("recent-used"));
            EXPECT_EQ(overview.expansion->isExpanded, row.expanded);
            EXPECT_EQ(overview.expansion->hiddenCount, *row.hidden);
            EXPECT_EQ(overview.expansion->buttonTitle(), QString::fromLatin1(row.button));
        }
        EXPECT_EQ(overview.subsections.isEmpty(), !(row.expanded && row.hidden));
    }
    EXPECT_EQ(RecentPolicy::title(), QStringLiteral("Recently Used"));
}

TEST(SettingsDrawerRecentUsePolicyTest, TheExpandedGroupIsDividedByAge)
{
    QList<RecentEntry> history;
    QStringList ids;
    for (int i = 0; i < 9; ++i)
        history.append(used(QStringLiteral("recent%1").arg(i), 60 + i));
    history += {used("hour", 3600), used("twoDays", 2 * 86400), used("twoDaysToo", 2 * 86400 + 1), used("fortyDays", 40 * 86400)};
    for (const RecentEntry& entry : history)
        ids.append(entry.itemID);
    const SettingsDrawerRecentUseOverview overview = RecentPolicy::overview(history, idSet(ids), true, kNow);
    EXPECT_EQ(overview.subsections,
              (QList<SettingsDrawerRecentUseSubsection>{{"recent-used-1d", "Within 1 Day", 0, 10},
                                                        {"recent-used-3d", "Within 3 Days", 10, 2},
                                                        {"recent-used-3m", "Within 3 Months", 12, 1}}));
}

TEST(SettingsDrawerRecentUsePolicyTest, BandBoundsAreInclusive)
{
    struct Row {
        double secondsAgo;
        const char* band;
    };
    const Row rows[] = {
        {-3600, "1d"}, {0, "1d"},          {86400, "1d"},   {86400.001, "3d"}, {259200, "3d"},     {259201, "1w"},
        {604800, "1w"}, {2592000, "1m"},   {2592001, "3m"}, {7776000, "3m"},  {7776000.001, "older"}, {1e9, "older"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.secondsAgo);
        EXPECT_EQ(RecentPolicy::bandID(used("x", row.secondsAgo).usedAt, kNow), QString::fromLatin1(row.band));
    }
}

// The tracker as the drawer uses it, over a runtime store file and the drawer's announcements.
class SettingsDrawerRecentUseTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        clock.setWallTime(QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC));
    }
    std::unique_ptr<SettingsDrawerRecentUseTracker> makeTracker(std::optional<QSet<QString>> catalogue)
    {
        SettingsDrawerRecentUseTracker::Dependencies d;
        d.notifications = &notifications;
        d.runtimeStore = &store;
        d.clock = &clock;
        d.validItemIDs = [catalogue] { return catalogue; };
        return std::make_unique<SettingsDrawerRecentUseTracker>(std::move(d));
    }
    void show() { notifications.post(SettingsDrawerController::didShowNotification); }
    void close() { notifications.post(SettingsDrawerController::didCloseNotification); }
    QString stored() const { return QString::fromUtf8(store.data(RecentStore::key).value_or(QByteArray())); }

    QTemporaryDir dir;
    QuaymarkRuntimeStore store{dir.filePath("runtime.json")};
    NotificationCenter notifications;
    ManualClock clock;
    const QSet<QString> all{QStringLiteral("wifi"), QStringLiteral("dock"), QStringLiteral("sound")};
};

TEST_F(SettingsDrawerRecentUseTrackerTest, WhileTheDrawerIsOpenTheGroupKeepsTheOrderItOpenedWith)
{
    auto tracker = makeTracker(all);
    tracker->remember(QStringLiteral("wifi"));
    clock.advance(seconds(1));
    tracker->remember(QStringLiteral("dock"));
    close();
    show();
    ASSERT_TRUE(tracker->session().isActive);
    EXPECT_EQ(tracker->overview(all).itemIDs, (QStringList{"dock", "wifi"}));

    clock.advance(seconds(1));
    tracker->remember(QStringLiteral("wifi"));
    EXPECT_EQ(idsOf(RecentStore::entries(stored())), (QStringList{"wifi", "dock"})) << "stored at once";
    EXPECT_EQ(tracker->overview(all).itemIDs, (QStringList{"dock", "wifi"})) << "shown as it opened";

    close();
    EXPECT_FALSE(tracker->session().isActive);
    EXPECT_EQ(tracker->overview(all).itemIDs, (QStringList{"dock", "wifi"})) << "the snapshot stays after closing";
    show();
    EXPECT_EQ(tracker->overview(all).itemIDs, (QStringList{"wifi", "dock"})) << "the next opening shows the new order";
}

TEST_F(SettingsDrawerRecentUseTrackerTest, ShowingPrunesRemovedTilesAndStartsCollapsed)
{
    store.setData(RecentStore::text({{"gone", clock.now()}, {"wifi", clock.now().addSecs(-1)}}).toUtf8(), RecentStore::key);
    auto tracker = makeTracker(all);
    tracker->setExpanded(true);
    show();
    EXPECT_FALSE(tracker->isExpanded());
    EXPECT_EQ(idsOf(RecentStore::entries(stored())), QStringList{"wifi"});

    // Without a known catalogue nothing is pruned: an unknown catalogue is not an empty one.
    tracker.reset();
    auto blind = makeTracker(std::nullopt);
    store.setData(RecentStore::text({{"gone", clock.now()}}).toUtf8(), RecentStore::key);
    close();
    show();
    EXPECT_EQ(idsOf(RecentStore::entries(stored())), QStringList{"gone"});
}

TEST_F(SettingsDrawerRecentUseTrackerTest, AUseJustBeforeMidnightStaysWithinOneDayUntilADayHasPassed)
{
    QSet<QString> valid = idSet(numbered(12));
    valid.insert(QStringLiteral("wifi"));
    auto tracker = makeTracker(valid);
    // Twelve older uses, so the group expands and shows its bands.
    for (const QString& id : numbered(12)) {
        tracker->remember(id);
        clock.advance(seconds(0.001));
    }
    clock.advance(seconds(60));
    tracker->remember(QStringLiteral("wifi")); // 23:31
    const auto bandOfWifi = [&] {
        close();
        show();
        tracker->setExpanded(true);
        const SettingsDrawerRecentUseOverview overview = tracker->overview(valid);
        EXPECT_EQ(overview.itemIDs.front(), QStringLiteral("wifi"));
        return overview.subsections.isEmpty() ? QString() : overview.subsections.front().id;
    };
    // Past midnight the calendar day changed, but not a day's time.
    clock.advance(seconds(60 * 60));
    EXPECT_EQ(bandOfWifi(), QStringLiteral("recent-used-1d"));
    clock.advance(seconds(86400 - 60 * 60));
    EXPECT_EQ(bandOfWifi(), QStringLiteral("recent-used-1d")) << "exactly one day";
    clock.advance(seconds(0.001));
    EXPECT_EQ(bandOfWifi(), QStringLiteral("recent-used-3d"));
}

} // namespace
} // namespace quaymark
