// The session-tabs cases of a browser without a tree and of a tree that joins late.
#include "Quaymark/App/Desktop/BrowserSessionTabsStartup.hpp"

namespace browser_session_startup_test {

class BrowserWithoutTreeSessionStartup : public BrowserSessionTabsStartup {
protected:
    Tree tree() const override { return Tree::none; }
};

// Nothing to walk: once read at its start the browser rests, shown, past the look at its signs of
// life; its window's new title and its session file's write each bring a read at once, the
// program's clock standing still, and the tick rests again.
TEST_F(BrowserWithoutTreeSessionStartup, ItRestsAndIsReadOnWhatItsWindowAndSessionFileTell)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    PanelController& panel = delegate->mainPanel()->panel();
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    const auto treeFree = [&] {
        const auto& values = state->genericTabInventoryValues();
        QStringList seen;
        for (auto it = values.treeFreeReadsByWindowID.cbegin(); it != values.treeFreeReadsByWindowID.cend(); ++it)
            seen << QString::number(it.key()) + u'=' + QString::number(it.value());
        return "reads " + std::to_string(values.accessibilityReadsStarted) + ", windows without a tree [" + seen.join(u' ').toStdString()
               + "], the browser's windows " + std::to_string(browser() ? browser()->windows.size() : 0) + ", tabs [" + tabs().join(u' ').toStdString() + "]";
    };
    ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }))
        << "the shown tick never rests with a browser whose accessibility is off: " << treeFree();
    waitUntilReadsRest();
    const auto loop = state->refreshLoopValues();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    runAtRest();
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "shown ticks ran with nothing changed";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the browser was read with nothing changed";

    const QString file = home.filePath(QStringLiteral(".mozilla/firefox/q1.default-esr/sessionstore-backups/recovery.jsonlz4"));
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"the window's title",
         [&] {
             ASSERT_TRUE(desktop->retitle(client.window, "Renamed page"));
         }},
        {"the session file's write",
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"), file));
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        const int before = state->genericTabInventoryValues().accessibilityReadsStarted;
        ASSERT_NO_FATAL_FAILURE(change.make());
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            return state->genericTabInventoryValues().accessibilityReadsStarted > before;
        }, 30000)) << "no read came of it";
        EXPECT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; })) << "the tick does not rest again";
    }
    EXPECT_TRUE(runUntil([&] {
        const auto app = browser();
        return app && std::any_of(app->windows.cbegin(), app->windows.cend(),
                                  [](const WindowInfo& window) { return window.title == QStringLiteral("Renamed page"); });
    })) << "the window's new title is not listed";
}

class BrowserTreeJoiningLateSessionStartup : public BrowserSessionTabsStartup {
protected:
    Tree tree() const override { return Tree::joinsLater; }
};

// The browser's window is read before its tree is on the bus (a session restoring the browser as
// the panel starts): with nothing to walk the tick rests, no tab listed. The tree's coming brings
// a read at once, the program's clock standing still, and every tab is listed with the address
// the session file gives it; then the tick rests again, nothing read while nothing changes, and
// the tree's own events bring a tab added.
TEST_F(BrowserTreeJoiningLateSessionStartup, ItsTreeComingBringsItsTabsWithNoTick)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    ASSERT_TRUE(tabs().isEmpty()) << qPrintable(tabs().join(u'\n'));

    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    session->send("join");
    ASSERT_TRUE(session->waitForLine("joined"));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return tabs().size() == 4; }, 30000))
        << "the tree's coming brought no read: " << qPrintable(tabs().join(u'\n'));
    EXPECT_GT(state->genericTabInventoryValues().accessibilityReadsStarted, reads);
    const QStringList listed{"Alpha page=" + page + "alpha.html", "Delta page=" + page + "delta.html",
                             "Beta page=" + page + "beta.html", "Gamma page=" + page + "gamma.html"};
    EXPECT_TRUE(runUntil([&] { return tabs() == listed; })) << qPrintable(tabs().join(u'\n'));

    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests()) << "the shown tick does not rest again once the tree came";
    ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }));
    const auto loop = state->refreshLoopValues();
    const int rested = state->genericTabInventoryValues().accessibilityReadsStarted;
    runAtRest();
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "shown ticks ran with nothing changed";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, rested) << "the tabs were read with nothing changed";

    const auto announced = state->genericTabInventoryValues().browserTabAnnouncements;
    EXPECT_TRUE(addATabUntilListed()) << qPrintable(tabs().join(u'\n'));
    EXPECT_GT(state->genericTabInventoryValues().browserTabAnnouncements, announced) << "the tree's event did not bring the added tab";
}

} // namespace browser_session_startup_test
