// The session-tabs cases of a tree as large as a browser's, of a browser without a tree and of a
// tree that joins late.
#include "Quaymark/App/Desktop/BrowserSessionTabsStartup.hpp"

namespace browser_session_startup_test {

class BrowserWithPageContentSessionStartup : public BrowserSessionTabsStartup {
protected:
    // Each tab's page holds as many elements as a short web page.
    static constexpr int pageLines = 60;
    QStringList notebookOptions() const override { return {"--content", QString::number(pageLines)}; }
    void TearDown() override
    {
        if (other.process) {
            other.process->kill();
            EXPECT_TRUE(other.process->waitForFinished(10000)) << "the other program's window did not end";
        }
        BrowserSessionTabsStartup::TearDown();
    }
    // The window brought to the front and given the keyboard by the window manager, as a click on
    // it or the switcher brings it; whether the server made it the active one.
    bool activate(quint32 window)
    {
        QProcess activation;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop->display()));
        activation.setProcessEnvironment(environment);
        activation.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
        if (!activation.waitForFinished(30000) || activation.exitStatus() != QProcess::NormalExit || activation.exitCode() != 0)
            return false;
        return runUntil([&] { return desktop->activeWindow() == window; });
    }
    // The title of the tab the program has selected in the browser's window.
    QString selectedTab() const
    {
        const auto app = browser();
        if (app)
            for (const WindowInfo& window : app->windows)
                if (const auto read = state->genericTabs(window))
                    for (const GenericTabInfo& tab : read->allTabs())
                        if (tab.isSelected)
                            return tab.title;
        return {};
    }

    // The children reads of a walk of the browser's whole tree, from its windows down, as a
    // search through it would read them.
    quint64 childrenReadsOfAWholeWalk() const
    {
        const quint64 before = counting->childrenReads();
        offMainThread([this] {
            QList<platform::AccessibilityElement> stack;
            if (const auto windows = counting->copyAttribute(counting->applicationElement(pid), quaymark::platform::ax::kWindows))
                stack = windows->toElements().value_or(QList<platform::AccessibilityElement>());
            QSet<platform::AccessibilityElement> visited;
            while (!stack.isEmpty() && visited.size() < 5000) {
                const platform::AccessibilityElement element = stack.takeLast();
                if (visited.contains(element))
                    continue;
                visited.insert(element);
                if (const auto children = counting->copyAttribute(element, quaymark::platform::ax::kChildren))
                    stack.append(children->toElements().value_or(QList<platform::AccessibilityElement>()));
            }
        });
        return counting->childrenReads() - before;
    }

    // Another program's window, started, holding the keyboard.
    void giveTheKeyboardToAnotherProgram()
    {
        other = desktop->startClient({"--instance", "quaymark-other", "--class", "QuaymarkOther", "--title", "Another program"});
        ASSERT_NE(other.window, 0u) << "the other program's window did not come";
        ASSERT_TRUE(activate(other.window)) << "the other program's window did not take the keyboard";
    }
    quaymark::testing::PrivateX11Desktop::Client other;
};

// The browser's window taking the keyboard from another program's changes no tab: its tabs, read
// and followed while the panel was shown, are not read again and the pages' content under them is
// walked by no search, neither on its coming to the front (with the new name the browser gives an
// element of its own then, none of its tabs) nor by the ticks of the panel gone after it. A tab the user selects in
// the browser afterwards is the one the panel shows.
TEST_F(BrowserWithPageContentSessionStartup, ItsWindowComingToTheFrontReadsNoTab)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    // The pages' content is there to be walked: a walk of the tree reads far more children than
    // the bound below (the program's own reads stop at the tabs, so their count at start tells
    // only how many reads the start made).
    ASSERT_GT(childrenReadsOfAWholeWalk(), quint64(pageLines)) << "the tree holds no page content to walk";
    const auto app = browser();
    ASSERT_TRUE(app.has_value());
    const quint32 window = app->windows.front().id;

    // Another program's window holds the keyboard first.
    ASSERT_NO_FATAL_FAILURE(giveTheKeyboardToAnotherProgram());
    ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
    waitUntilReadsRest();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    const quint64 children = counting->childrenReads();

    const int renames = state->genericTabInventoryValues().tabRenamesWithoutChange;
    ASSERT_TRUE(activate(window)) << "the browser's window did not take the keyboard";
    session->send("name-menu Profile");
    ASSERT_TRUE(session->waitForLine("menu named Profile"));
    EXPECT_TRUE(runUntil([&] { return state->genericTabInventoryValues().tabRenamesWithoutChange > renames; }))
        << "the menu's new name did not reach the program as one that changes no tab";

    runFor(5s);
    waitUntilReadsRest();
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the activation read the tabs";
    EXPECT_LT(counting->childrenReads() - children, quint64(pageLines)) << "the activation walked the tree";

    // The pointer off the panel: it goes, and its ticks with the browser in front read nothing.
    PanelController& panel = delegate->mainPanel()->panel();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    hand->moveTo(QPoint(screen.right() - 40, screen.bottom() - 40), [this] { runFor(20ms); });
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); })) << "the panel stayed after the pointer left it";
    for (int span = 0; span < 4; ++span)
        runFor(5s);
    waitUntilReadsRest();
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the hidden ticks read the tabs";
    EXPECT_LT(counting->childrenReads() - children, quint64(pageLines)) << "the hidden ticks walked the tree";

    // The user takes the next tab in the browser: the panel brought out again shows it selected.
    ASSERT_FALSE(session->sawLine("page 1"));
    ASSERT_TRUE(hand->typeTo(pid, XK_Next, {XK_Control_L}, [this] { runFor(20ms); }));
    ASSERT_TRUE(session->waitForLine("page 1")) << "the browser did not take the next tab";
    ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
    EXPECT_TRUE(runUntil([&] { return selectedTab() == QStringLiteral("Delta page"); })) << qPrintable(selectedTab());
    EXPECT_EQ(tabs().size(), 4) << qPrintable(tabs().join(u'\n'));
}

// With the panel gone, the browser's window taking the keyboard, the forced look at the browser
// come to the front, its hidden ticks and the new name of an element of its own (none of its tabs)
// together read its tabs at most once.
TEST_F(BrowserWithPageContentSessionStartup, ItsActivationWithThePanelGoneReadsItsTabsAtMostOnce)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    const auto app = browser();
    ASSERT_TRUE(app.has_value());
    const quint32 window = app->windows.front().id;
    ASSERT_NO_FATAL_FAILURE(giveTheKeyboardToAnotherProgram());
    PanelController& panel = delegate->mainPanel()->panel();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    hand->moveTo(QPoint(screen.right() - 40, screen.bottom() - 40), [this] { runFor(20ms); });
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); })) << "the panel stayed after the pointer left it";
    waitUntilReadsRest();
    const auto& values = state->genericTabInventoryValues();
    const int reads = values.accessibilityReadsStarted;
    const int renames = values.tabRenamesWithoutChange;

    ASSERT_TRUE(activate(window)) << "the browser's window did not take the keyboard";
    session->send("name-menu Profile");
    ASSERT_TRUE(session->waitForLine("menu named Profile"));
    EXPECT_TRUE(runUntil([&] { return values.tabRenamesWithoutChange > renames; }))
        << "the menu's new name did not reach the program as one that changes no tab";
    for (int span = 0; span < 4; ++span)
        runFor(5s);
    waitUntilReadsRest();
    EXPECT_LE(values.accessibilityReadsStarted - reads, 1) << "the activation read the tabs more than once";
}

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
