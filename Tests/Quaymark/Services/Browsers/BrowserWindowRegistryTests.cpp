#include "Services/Browsers/BrowserWindowRegistry.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quaymark::browser_window_registry_tests {

const QString kApp = QStringLiteral("bundle:com.google.Chrome");
const QString kKey = QString::fromLatin1(BrowserWindowRegistry::kStorageKey);

WindowInfo window(qint32 pid, quint32 id, QRectF frame = QRectF(0, 0, 800, 600), QString title = QStringLiteral("Page"))
{
    return {id, pid, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), std::move(title), frame};
}

struct ProcessScan {
    qint32 pid;
    std::optional<QList<WindowInfo>> windows; // none: unavailable
    QSet<quint32> onScreen = {};
};

BrowserWindowInventoryAppSnapshot scan(const QList<ProcessScan>& processes)
{
    BrowserWindowInventoryAppSnapshot snapshot{kApp, {}, {}};
    for (const ProcessScan& p : processes) {
        snapshot.activeProcessIDs.insert(p.pid);
        BrowserWindowProcessInventoryResult result;
        if (p.windows) {
            result.isVerified = true;
            result.windows = *p.windows;
            result.onScreenWindowIDs = p.onScreen;
        }
        snapshot.resultsByPID.insert(p.pid, result);
    }
    return snapshot;
}

QList<quint32> ids(const QList<WindowInfo>& windows)
{
    QList<quint32> result;
    for (const WindowInfo& w : windows)
        result.append(w.id);
    return result;
}

class BrowserWindowRegistryTests : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QuaymarkRuntimeStore runtime{dir.filePath("runtime.json")};
};

TEST_F(BrowserWindowRegistryTests, OrderHoldsAcrossScansAndNewWindowsGoLastByNumber)
{
    BrowserWindowRegistry registry(&runtime);
    EXPECT_EQ(ids(registry.apply(kApp, scan({{1, QList{window(1, 300), window(1, 120)}}}))), (QList<quint32>{120, 300}));
    // Listing order changes; a new window with a lower number goes after both.
    EXPECT_EQ(ids(registry.apply(kApp, scan({{1, QList{window(1, 50), window(1, 300), window(1, 120)}}}))),
              (QList<quint32>{120, 300, 50}));
    // A window listed twice is taken once, at its first place.
    EXPECT_EQ(ids(registry.apply(kApp, scan({{1, QList{window(1, 120), window(1, 77), window(1, 120)}}}))),
              (QList<quint32>{120, 77}));
}

TEST_F(BrowserWindowRegistryTests, UnavailableProcessKeepsItsWindowsWhileAnotherIsUpdated)
{
    BrowserWindowRegistry registry(&runtime);
    registry.apply(kApp, scan({{1, QList{window(1, 10, QRectF(0, 0, 500, 500), QStringLiteral("A"))}, {10}},
                               {2, QList{window(2, 20)}}}));
    const auto after = registry.apply(kApp, scan({{1, std::nullopt}, {2, QList{window(2, 21)}, {21}}}));
    ASSERT_EQ(ids(after), (QList<quint32>{10, 21}));
    EXPECT_EQ(after[0].title, QStringLiteral("A"));
    EXPECT_TRUE(registry.isOnScreen(kApp, window(1, 10)));
    EXPECT_TRUE(registry.isOnScreen(kApp, window(2, 21)));
    EXPECT_FALSE(registry.isOnScreen(kApp, window(2, 20)));
    // A process that is no longer active loses its windows.
    EXPECT_EQ(ids(registry.apply(kApp, scan({{2, QList{window(2, 21)}}}))), (QList<quint32>{21}));
    EXPECT_FALSE(registry.isOnScreen(QStringLiteral("bundle:other"), window(2, 21)));
}

TEST_F(BrowserWindowRegistryTests, SmallScannedFramesKeepTheEarlierTrustedFrame)
{
    const struct {
        const char* name;
        std::optional<QRectF> earlier;
        QRectF scanned;
        QRectF expected;
        QRectF stored;
    } cases[] = {
        {"narrow after large", QRectF(0, 0, 700, 600), QRectF(5, 5, 40, 600), QRectF(0, 0, 700, 600), QRectF(0, 0, 700, 600)},
        {"flat after large", QRectF(0, 0, 700, 600), QRectF(5, 5, 600, 40), QRectF(0, 0, 700, 600), QRectF(0, 0, 700, 600)},
        {"narrow, nothing earlier", std::nullopt, QRectF(5, 5, 40, 600), QRectF(5, 5, 40, 600), QRectF(5, 5, 40, 600)},
        {"narrow after narrow", QRectF(0, 0, 30, 30), QRectF(5, 5, 40, 600), QRectF(5, 5, 40, 600), QRectF(0, 0, 30, 30)},
        {"41 by 41 is trusted", QRectF(0, 0, 700, 600), QRectF(5, 5, 41, 41), QRectF(5, 5, 41, 41), QRectF(5, 5, 41, 41)},
    };
    for (const auto& c : cases) {
        QuaymarkRuntimeStore store(dir.filePath(QStringLiteral("%1.json").arg(c.name)));
        BrowserWindowRegistry registry(&store);
        if (c.earlier)
            registry.apply(kApp, scan({{1, QList{window(1, 9, *c.earlier)}}}));
        const auto windows = registry.apply(kApp, scan({{1, QList{window(1, 9, c.scanned, QStringLiteral("new"))}}}));
        ASSERT_EQ(windows.size(), 1) << c.name;
        EXPECT_EQ(windows[0].frame, c.expected) << c.name;
        EXPECT_EQ(windows[0].title, QStringLiteral("new")) << c.name;
        // The stored frame follows; it reaches the document with the next identity change.
        registry.recordChromeWindowIDs({{{1, 9}, QStringLiteral("c9")}}, kApp);
        const auto stored = BrowserWindowRegistry::decode(*store.data(kKey));
        ASSERT_TRUE(stored.has_value()) << c.name;
        EXPECT_EQ(stored->value(kApp).at(0).lastFrame, c.stored) << c.name;
    }
}

TEST_F(BrowserWindowRegistryTests, WritesOnlyWhenIdentitiesChange)
{
    BrowserWindowRegistry registry(&runtime);
    registry.apply(kApp, scan({{1, QList{window(1, 5)}}}));
    const QByteArray first = runtime.data(kKey).value_or(QByteArray());
    ASSERT_FALSE(first.isEmpty());
    // A moved window alone is not written.
    registry.apply(kApp, scan({{1, QList{window(1, 5, QRectF(300, 300, 800, 600))}}}));
    EXPECT_EQ(runtime.data(kKey), first);
    // A Chrome window id is written at once, with the frame that waited in memory.
    registry.recordChromeWindowIDs({{{1, 5}, QStringLiteral("17")}}, kApp);
    const auto stored = BrowserWindowRegistry::decode(*runtime.data(kKey));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(kApp).at(0).chromeWindowID, QStringLiteral("17"));
    EXPECT_EQ(stored->value(kApp).at(0).lastFrame, QRectF(300, 300, 800, 600));
    EXPECT_EQ(registry.chromeWindowIDBySystemWindowID(kApp, {window(1, 5), window(1, 6)}), (QHash<quint32, QString>{{5, "17"}}));
    EXPECT_TRUE(registry.chromeWindowIDBySystemWindowID(QStringLiteral("bundle:none"), {window(1, 5)}).isEmpty());
}

TEST_F(BrowserWindowRegistryTests, RestartBringsBackOrderAndChromeIDsForTheSameProcesses)
{
    {
        BrowserWindowRegistry registry(&runtime);
        registry.apply(kApp, scan({{1, QList{window(1, 300), window(1, 120)}}}));
        registry.apply(kApp, scan({{1, QList{window(1, 300), window(1, 120), window(1, 50)}}}));
        registry.recordChromeWindowIDs({{{1, 50}, QStringLiteral("3")}}, kApp);
    }
    BrowserWindowRegistry restarted(&runtime);
    EXPECT_TRUE(restarted.cachedWindows(kApp).isEmpty()); // nothing known before the first scan
    const auto windows = restarted.apply(kApp, scan({{1, QList{window(1, 50), window(1, 7), window(1, 300), window(1, 120)}}}));
    EXPECT_EQ(ids(windows), (QList<quint32>{120, 300, 50, 7}));
    EXPECT_EQ(restarted.chromeWindowIDBySystemWindowID(kApp, windows), (QHash<quint32, QString>{{50, "3"}}));
    // The browser restarted under a new process: the old records go.
    EXPECT_EQ(ids(restarted.apply(kApp, scan({{9, QList{window(9, 400)}}}))), (QList<quint32>{400}));
}

TEST_F(BrowserWindowRegistryTests, RemovedWindowReturnsToItsFormerPlace)
{
    BrowserWindowRegistry registry(&runtime);
    registry.apply(kApp, scan({{1, QList{window(1, 1), window(1, 2), window(1, 3)}}}));
    EXPECT_EQ(ids(registry.remove(window(1, 2), kApp)), (QList<quint32>{1, 3}));
    EXPECT_FALSE(BrowserWindowRegistry::decode(*runtime.data(kKey))->value(kApp).contains({1, 2, QRectF(0, 0, 800, 600), {}}));
    EXPECT_EQ(ids(registry.apply(kApp, scan({{1, QList{window(1, 3), window(1, 2), window(1, 1)}}}))), (QList<quint32>{1, 2, 3}));
    registry.remove(kApp);
    EXPECT_TRUE(registry.cachedWindows(kApp).isEmpty());
    EXPECT_TRUE(BrowserWindowRegistry::decode(*runtime.data(kKey))->isEmpty());
}

TEST_F(BrowserWindowRegistryTests, StoredValueDecodesWholeOrNotAtAll)
{
    const struct {
        const char* name;
        const char* json;
        bool decodes;
    } cases[] = {
        {"full", R"({"a":[{"ownerPID":1,"windowID":2,"lastFrame":[[1,2],[3,4]],"chromeWindowID":"x","other":1}]})", true},
        {"without Chrome id", R"({"a":[{"ownerPID":1,"windowID":2,"lastFrame":[[1,2],[3,4]]}]})", true},
        {"one without lastFrame", R"({"a":[{"ownerPID":1,"windowID":2,"lastFrame":[[1,2],[3,4]]},{"ownerPID":1,"windowID":3}]})", false},
        {"frame of wrong shape", R"({"a":[{"ownerPID":1,"windowID":2,"lastFrame":[1,2,3,4]}]})", false},
        {"negative window id", R"({"a":[{"ownerPID":1,"windowID":-2,"lastFrame":[[1,2],[3,4]]}]})", false},
        {"not an object", R"([1])", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserWindowRegistry::decode(QByteArray(c.json)).has_value(), c.decodes) << c.name;
        QuaymarkRuntimeStore store(dir.filePath(QStringLiteral("%1.json").arg(c.name)));
        store.setData(QByteArray(c.json), kKey);
        BrowserWindowRegistry registry(&store);
        EXPECT_EQ(registry.displayOrder(QStringLiteral("a")).size(), c.decodes ? 1 : 0) << c.name;
    }
    // The encoded form is the documented shape, and it round-trips.
    const BrowserWindowRegistry::StoredMap map{{kApp, {{4, 9, QRectF(1.5, 2, 300, 200), QStringLiteral("w")}, {4, 8, QRectF(), {}}}}};
    EXPECT_EQ(BrowserWindowRegistry::decode(BrowserWindowRegistry::encode(map)), map);
    EXPECT_TRUE(BrowserWindowRegistry::encode(map).contains(R"("lastFrame":[[1.5,2],[300,200]])"));
}

TEST_F(BrowserWindowRegistryTests, LoadDropsRepeatedKeysKeepingTheFirst)
{
    runtime.setData(QByteArray(R"({"a":[{"ownerPID":1,"windowID":2,"lastFrame":[[0,0],[500,500]]},)"
                               R"({"ownerPID":1,"windowID":3,"lastFrame":[[0,0],[500,500]]},)"
                               R"({"ownerPID":1,"windowID":2,"lastFrame":[[9,9],[500,500]]}]})"),
                    kKey);
    BrowserWindowRegistry registry(&runtime);
    EXPECT_EQ(registry.displayOrder(QStringLiteral("a")), (QList<BrowserWindowKey>{{1, 2}, {1, 3}}));
}

} // namespace quaymark::browser_window_registry_tests
