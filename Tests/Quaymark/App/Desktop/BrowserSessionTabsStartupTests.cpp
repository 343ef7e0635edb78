// The session-tabs cases: addresses from the session file, players, dialogs, rest and renames.
#include "Quaymark/App/Desktop/BrowserSessionTabsStartup.hpp"

namespace browser_session_startup_test {

TEST_F(BrowserSessionTabsStartup, BackgroundTabsTakeTheirAddressesFromTheBrowsersSessionFile)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
    // Beta and Gamma are background tabs: the tree names them only. All four tabs are listed,
    // each with the address the file gives for its title.
    const QStringList background{"Beta page=" + page + "beta.html", "Gamma page=" + page + "gamma.html"};
    const QHash<QString, QString> file{{"Alpha page", "alpha.html"}, {"Delta page", "delta.html"},
                                       {"Beta page", "beta.html"}, {"Gamma page", "gamma.html"}};
    EXPECT_TRUE(runUntil([&] {
        const QStringList listed = tabs();
        for (const QString& tab : listed)
            if (tab.section(u'=', 1) != page + file.value(tab.section(u'=', 0, 0)))
                return false;
        return listed.size() == file.size() && listed.contains(background[0]) && listed.contains(background[1]);
    })) << qPrintable(tabs().join(u'\n'));
}

// The browser's own media player on the session bus (as Firefox ESR names it) marks the row of
// the tab it plays in with the speaker: the one tab bearing its title while its address is none
// of the tabs', the tab of its address once it names one, and no row once it pauses.
TEST_F(BrowserSessionTabsStartup, TheBrowsersPlayingPlayerMarksItsTabsRow)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    PanelController& panel = delegate->mainPanel()->panel();
    panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 4 && tabs().contains("Gamma page=" + page + "gamma.html"); }))
        << qPrintable(tabs().join(u'\n'));
    EXPECT_TRUE(speakers().isEmpty());

    QProcess player;
    QProcessEnvironment environment = session->environment();
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_NAME"), QStringLiteral("firefox.instance_") + QString::number(pid));
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_ENTRY"), QStringLiteral("firefox-esr"));
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_TITLE"), QStringLiteral("Beta page"));
    environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_URL"), QStringLiteral("https://elsewhere.example/video"));
    player.setProcessEnvironment(environment);
    player.start(QStringLiteral(QUAYMARK_MPRIS_TEST_PLAYER), QStringList());
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto said = [&](const QByteArray& line) {
        QByteArray output;
        return quaymark::testing::processEventsUntil([&] {
            player.waitForReadyRead(50);
            output += player.readAllStandardOutput();
            return output.split('\n').contains(line);
        }, 30000);
    };
    ASSERT_TRUE(said("ready"));

    const struct {
        const char* step;
        QByteArray command;
        QStringList marked;
    } steps[] = {
        {"its title", {}, {"Beta page"}},
        {"its address", "url " + page.toUtf8() + "gamma.html", {"Gamma page"}},
        {"paused", "pause", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (!step.command.isEmpty()) {
            player.write(step.command + '\n');
            ASSERT_TRUE(said("did " + step.command));
        }
        EXPECT_TRUE(runUntil([&] { return speakers() == step.marked; })) << qPrintable(speakers().join(u'\n'));
    }
    player.closeWriteChannel();
    if (!player.waitForFinished(10000))
        player.kill();
    player.waitForFinished(10000);
}

// A sandboxed build's player names an entry no running application has (a snap's, a flatpak's):
// the player's process, a child of the browser's, routes it to the browser's tabs. The same
// entry's player in a process of no browser marks nothing.
TEST_F(BrowserSessionTabsStartup, ASandboxedBrowsersPlayerMarksItsTabsRowByItsProcess)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    PanelController& panel = delegate->mainPanel()->panel();
    panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 4; })) << qPrintable(drawnRows().join(u'\n'));
    ASSERT_TRUE(speakers().isEmpty());

    const struct {
        const char* build;
        QString entry;
    } builds[] = {
        {"snap", QStringLiteral("firefox_firefox")},
        {"flatpak", QStringLiteral("org.mozilla.firefox")},
    };
    for (const auto& build : builds) {
        SCOPED_TRACE(build.build);
        // Another process's player of the same entry, playing a page of another tab's title.
        QProcess outsider;
        QProcessEnvironment environment = session->environment();
        environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_NAME"), QStringLiteral("firefox.instance_1"));
        environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_ENTRY"), build.entry);
        environment.insert(QStringLiteral("QUAYMARK_TEST_PLAYER_TITLE"), QStringLiteral("Beta page"));
        outsider.setProcessEnvironment(environment);
        outsider.start(QStringLiteral(QUAYMARK_MPRIS_TEST_PLAYER), QStringList());
        ASSERT_TRUE(outsider.waitForStarted(10000));
        QByteArray said;
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
            outsider.waitForReadyRead(50);
            said += outsider.readAllStandardOutput();
            return said.split('\n').contains("ready");
        }, 30000));

        // The browser's own child plays Gamma.
        session->send("child '" QUAYMARK_MPRIS_TEST_PLAYER "' QUAYMARK_TEST_PLAYER_NAME=firefox.instance_2 QUAYMARK_TEST_PLAYER_ENTRY="
                      + build.entry.toUtf8() + " 'QUAYMARK_TEST_PLAYER_TITLE=Gamma page'");
        EXPECT_TRUE(runUntil([&] { return speakers() == QStringList{"Gamma page"}; })) << qPrintable(speakers().join(u'\n'));
        runFor(std::chrono::seconds(2));
        EXPECT_EQ(speakers(), QStringList{"Gamma page"});

        session->send("endchild");
        outsider.closeWriteChannel();
        if (!outsider.waitForFinished(10000))
            outsider.kill();
        outsider.waitForFinished(10000);
        EXPECT_TRUE(runUntil([&] { return speakers().isEmpty(); })) << qPrintable(speakers().join(u'\n'));
    }
}

// The browser answers while its dialog is up: its rows stay, drawn live with a word about the
// dialog and never as not answering, nothing is recorded closed, and the strip's return is read.
TEST_F(BrowserSessionTabsStartup, AWindowBehindItsDialogIsNotTakenForABrowserThatDoesNotAnswer)
{
    ASSERT_TRUE(runUntil([&] { return browser().has_value(); })) << "the browser's window is not listed";
    // The user keeps the panel in view, the pointer resting on it.
    ASSERT_TRUE(revealPanel()) << "the panel did not come out at the screen's edge";
    const QStringList titles{"Alpha page", "Delta page", "Beta page", "Gamma page"};
    const auto shownTitles = [&] {
        QStringList shown;
        for (const BrowserTabRow* row : rows())
            shown << row->drawn().title;
        return shown;
    };
    ASSERT_TRUE(runUntil([&] { return shownTitles() == titles; })) << qPrintable(drawnRows().join(u'\n'));
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    const QString bundle = browser()->bundleIdentifier.value_or(QString());
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(bundle); })) << bundle.toStdString();

    // Every row drawn live, each with (or each without) the word about the dialog.
    const auto rowsDrawnLive = [&](bool namingTheDialog) {
        const QStringList drawn = drawnRows();
        return drawn.size() == titles.size() && std::all_of(drawn.cbegin(), drawn.cend(), [&](const QString& row) {
            return row.contains(QStringLiteral("|live|")) && row.contains(QStringLiteral("dialog")) == namingTheDialog;
        });
    };
    const struct {
        const char* command;
        const char* done;
        bool behind;
    } steps[] = {{"dialog", "dialog up", true}, {"undialog", "dialog down", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        session->send(step.command);
        ASSERT_TRUE(session->waitForLine(step.done));
        ASSERT_TRUE(runUntil([&] { return held(step.behind); })) << "no read saw the strip go or come while the browser answered";
        ASSERT_TRUE(runUntil([&] { return rowsDrawnLive(step.behind); })) << qPrintable(drawnRows().join(u'\n'));
        for (const QString& row : drawnRows())
            EXPECT_FALSE(row.contains(QStringLiteral("not answering"))) << row.toStdString();
        EXPECT_EQ(shownTitles(), titles);
    }
    EXPECT_TRUE(closed->entries().isEmpty()) << "a tab behind the dialog was recorded as closed";
}

TEST_F(BrowserSessionTabsStartup, ShownTabsFollowTheTreesEventsWithNoTickAndNoReadWhileNothingChanges)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    PanelController& panel = delegate->mainPanel()->panel();

    // Past the 75 s look at the browser's signs of life: it answers as before, so nothing is read.
    const auto loop = state->refreshLoopValues();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    const int looks = state->genericTabInventoryValues().browserSignsOfLifeLooks;
    runFor(80s);
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "shown ticks ran with nothing changed";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the tabs were read with nothing changed";
    EXPECT_GT(state->genericTabInventoryValues().browserSignsOfLifeLooks, looks) << "nothing looked whether the browser still answers";

    // The browser writes its session file again: that write alone brings a read, the program's
    // clock standing still.
    const QString file = home.filePath(QStringLiteral(".mozilla/firefox/q1.default-esr/sessionstore-backups/recovery.jsonlz4"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"), file));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        return state->genericTabInventoryValues().accessibilityReadsStarted > reads;
    }, 30000)) << "the session file's write brought no read";
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return !state->isRefreshingAccessibilityTabs(); }, 30000));
    // The copy may be seen in more than one write.
    waitUntilReadsRest();

    // The browser rewrites its session at rest with the same tabs: no tree is walked for that;
    // a write that changes a tab's address brings a read.
    QFile fixture(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray same = fixture.readAll();
    const QByteArray changed = geckoSessionWithAnotherAddress(same);
    ASSERT_FALSE(changed.isEmpty());
    const QByteArray later = geckoSessionWrittenLater(same);
    ASSERT_FALSE(later.isEmpty());
    const auto* sessionFiles = dynamic_cast<const BrowserSessionFiles*>(state->accessibilityTabsService()->sessionTabs().get());
    ASSERT_NE(sessionFiles, nullptr);
    // Written in place, or renamed in as the browser does. Only a write that changes more than
    // the times in the file decodes its text.
    const struct {
        const char* write;
        QByteArray bytes;
        bool read;
        bool renamedIn;
    } writes[] = {
        {"the same tabs again", same, false, false},
        {"the same tabs renamed in, the old file kept as a backup", same, false, true},
        {"the same tabs once more", same, false, false},
        {"the same tabs at a later time", later, false, false},
        {"a tab's address changed", changed, true, false},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.write);
        const auto values = state->genericTabInventoryValues();
        const int decodes = sessionFiles->decodeCount();
        if (write.renamedIn) {
            ASSERT_TRUE(rewriteAsFirefoxDoes(file, write.bytes));
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(write.bytes), write.bytes.size());
            out.close();
        }
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            const auto now = state->genericTabInventoryValues();
            return write.read ? now.accessibilityReadsStarted > values.accessibilityReadsStarted
                              : now.sessionWritesWithoutChange > values.sessionWritesWithoutChange;
        }, 30000)) << "the write was not told apart";
        if (!write.read) {
            EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, values.accessibilityReadsStarted)
                << "a rewrite of the same tabs walked the tree";
        }
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return !state->isRefreshingAccessibilityTabs(); }, 30000));
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(1));
        EXPECT_EQ(sessionFiles->decodeCount() > decodes, write.read) << "decodes " << decodes << " to " << sessionFiles->decodeCount();
    }

    // A tab added: the tree's event brings it, the program's clock standing still (no tick can
    // run).
    const auto announced = state->genericTabInventoryValues().browserTabAnnouncements;
    EXPECT_TRUE(addATabUntilListed()) << qPrintable(tabs().join(u'\n'));
    EXPECT_GT(state->genericTabInventoryValues().browserTabAnnouncements, announced);
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "a tick read the added tab";
}

// The browser rewrites its session as Firefox does, at rest and with a tab's address changed: each
// rewrite reaches the program once, whatever events its steps make (the copy written, the file
// renamed away and the copy renamed over it), and the changed address shows.
TEST_F(BrowserSessionTabsStartup, ASessionRenamedInIsHeardOnceAndItsChangeShows)
{
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    const QString file = home.filePath(QStringLiteral(".mozilla/firefox/q1.default-esr/sessionstore-backups/recovery.jsonlz4"));
    QFile fixture(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-recovery.jsonlz4"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray same = fixture.readAll();
    const QByteArray later = geckoSessionWrittenLater(same);
    const QByteArray changed = geckoSessionWithAnotherAddress(same);
    ASSERT_FALSE(later.isEmpty());
    ASSERT_FALSE(changed.isEmpty());
    const auto changedShows = [&] { return tabs().join(u'\n').contains(QStringLiteral("=https://another.test/")); };
    ASSERT_FALSE(changedShows()) << qPrintable(tabs().join(u'\n'));

    // The first rewrite heard is the first decode of the file: it reads the tabs.
    const int heard = state->genericTabInventoryValues().sessionWritesHeard;
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    ASSERT_TRUE(rewriteAsFirefoxDoes(file, same));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
        return state->genericTabInventoryValues().accessibilityReadsStarted > reads;
    }, 30000)) << "the first rewrite brought no read";
    waitUntilReadsRest();

    const struct {
        const char* write;
        QByteArray bytes;
    } rests[] = {{"the same tabs", same}, {"the same tabs at a later time", later}, {"the same tabs again", same}};
    for (const auto& rest : rests) {
        SCOPED_TRACE(rest.write);
        const auto values = state->genericTabInventoryValues();
        ASSERT_TRUE(rewriteAsFirefoxDoes(file, rest.bytes));
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            return state->genericTabInventoryValues().sessionWritesWithoutChange > values.sessionWritesWithoutChange;
        }, 30000)) << "the rewrite was not heard";
        EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, values.accessibilityReadsStarted)
            << "a rewrite of the same tabs walked the tree";
    }

    ASSERT_TRUE(rewriteAsFirefoxDoes(file, changed));
    EXPECT_TRUE(quaymark::testing::processEventsUntil(changedShows, 30000)) << qPrintable(tabs().join(u'\n'));
    waitUntilReadsRest();
    EXPECT_TRUE(changedShows()) << qPrintable(tabs().join(u'\n'));
    EXPECT_EQ(state->genericTabInventoryValues().sessionWritesHeard - heard, int(std::size(rests)) + 2)
        << "the rewrites were not heard once each";
}

// A tab's new name that changes only the state a browser adds to it (Chromium's memory use, which
// it updates at rest) reads nothing, the tick resting; one that changes its title reads the tabs.
// Where the backend tells no element's identity, every new name reads the tabs: it names no tab.
void BrowserSessionTabsStartup::newNamesReadTheTabsOnlyWhereTheShownTitleChanges()
{
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    const auto loop = state->refreshLoopValues();
    const auto shownTitle = [&]() -> QString {
        const auto shown = rows();
        return shown.size() == 4 ? shown[1]->drawn().title : QString();
    };
    ASSERT_EQ(shownTitle(), QStringLiteral("Delta page"));
    const auto idle = [&] { return !state->isRefreshingAccessibilityTabs(); };

    // The notebook hears of the listener on its own time: its tab's state is renamed until the
    // change is heard, either way.
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    int sent = 0;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
        const auto values = state->genericTabInventoryValues();
        if (values.tabRenamesWithoutChange > 0 || values.accessibilityReadsStarted > reads)
            return true;
        session->send(QByteArray("rename 1 Delta page - Memory usage - 2") + QByteArray::number(sent++ % 2) + " MB");
        QThread::msleep(200);
        return false;
    }, 60000)) << "no change of the tab's name was heard";
    ASSERT_TRUE(quaymark::testing::processEventsUntil(idle, 30000));
    if (identifiesElements()) {
        EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the browser's state in a name read the tabs";
    }

    const struct {
        const char* name;
        bool read;
        const char* shown;
    } renames[] = {
        {"Delta page - Memory usage - 23.1 MB", false, "Delta page"},
        {"Renamed page", true, "Renamed page"},
        {"Renamed page - Memory usage - 30.4 MB", false, "Renamed page"},
        {"Renamed page - Memory usage - 30.9 MB", false, "Renamed page"},
        // The first tab's title, on the second tab.
        {"Alpha page", true, "Alpha page"},
        {"Delta page", true, "Delta page"},
    };
    for (const auto& rename : renames) {
        SCOPED_TRACE(rename.name);
        const bool read = rename.read || !identifiesElements();
        const auto values = state->genericTabInventoryValues();
        session->send(QByteArray("rename 1 ") + rename.name);
        ASSERT_TRUE(session->waitForLine(QByteArray("renamed ") + rename.name));
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] {
            const auto now = state->genericTabInventoryValues();
            return read ? now.accessibilityReadsStarted > values.accessibilityReadsStarted
                        : now.tabRenamesWithoutChange > values.tabRenamesWithoutChange;
        }, 30000)) << "the new name was not told apart";
        ASSERT_TRUE(quaymark::testing::processEventsUntil(idle, 30000));
        if (!read) {
            EXPECT_EQ(state->genericTabInventoryValues().accessibilityReadsStarted, values.accessibilityReadsStarted)
                << "the browser's state in a name read the tabs";
        }
        EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return shownTitle() == QLatin1String(rename.shown); }, 30000))
            << qPrintable(drawnRows().join(u'\n'));
    }
    EXPECT_EQ(state->refreshLoopValues().ticksRun, loop.ticksRun) << "a tick ran for a tab's new name";
}

TEST_F(BrowserSessionTabsStartup, ATabsNewNameReadsTheTabsOnlyWhereItsShownTitleChanges)
{
    newNamesReadTheTabsOnlyWhereTheShownTitleChanges();
}

class BrowserUnnamedElementsSessionStartup : public BrowserSessionTabsStartup {
protected:
    bool identifiesElements() const override { return false; }
};

TEST_F(BrowserUnnamedElementsSessionStartup, ATabsNewNameReadsTheTabs)
{
    newNamesReadTheTabsOnlyWhereTheShownTitleChanges();
}

// A browser at rest with many tabs tells of pages that are busy and done again, none of which
// changes a tab: those never reach the program, nor read anything; a tab added after them does.
TEST_F(BrowserSessionTabsStartup, EventsThatChangeNoTabNeverReachTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    ASSERT_NE(atspi, nullptr);
    const quint64 heard = atspi->eventsHeard();
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    constexpr int busyMarks = 40; // two events each
    session->send("busy " + QByteArray::number(busyMarks));
    // A tab added after them, from the same application, comes after them on the bus.
    ASSERT_TRUE(addATabUntilListed()) << qPrintable(tabs().join(u'\n'));
    EXPECT_LT(atspi->eventsHeard() - heard, quint64(busyMarks)) << "the busy marks reached the program";
    EXPECT_GT(state->genericTabInventoryValues().accessibilityReadsStarted, reads) << "the added tab brought no read";
}

// A dialog opened while the browser is followed and the tick rests: the dialog's window or the
// tree's event brings a read that finds the strip gone; behind its dialog the window is read by
// the tick, as a browser's dialog may close with no sign; the closing brings a read that finds the
// strip, and the tick rests again.
TEST_F(BrowserSessionTabsStartup, ADialogOpenedWhileFollowedKeepsTheTickReadingUntilItCloses)
{
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(showUntilTheTickRests());
    ASSERT_TRUE(held(false));

    session->send("dialog");
    ASSERT_TRUE(session->waitForLine("dialog up"));
    // The program's clock standing still: no tick can bring this read.
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return held(true); }, 30000))
        << "the dialog's opening brought no read: " << qPrintable(tabs().join(u'\n'));
    ASSERT_TRUE(runUntil([&] { return held(true); }));

    // Behind its dialog, with nothing else changing, the tick runs on and reads the window again
    // (each span ends once the read under way has ended), long after the dialog's opening.
    runFor(10s);
    const int ticks = state->refreshLoopValues().ticksRun;
    const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
    for (int span = 0; span < 4; ++span)
        runFor(5s);
    EXPECT_GE(state->refreshLoopValues().ticksRun, ticks + 10) << "the tick rests while the window is behind its dialog";
    EXPECT_GE(state->genericTabInventoryValues().accessibilityReadsStarted, reads + 2)
        << "the window behind its dialog is not read again";
    EXPECT_TRUE(held(true));

    session->send("undialog");
    ASSERT_TRUE(session->waitForLine("dialog down"));
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return held(false); }, 30000))
        << "the dialog's closing brought no read: " << qPrintable(tabs().join(u'\n'));
    ASSERT_TRUE(runUntil([&] { return held(false); })) << "no read saw the strip come back";
    EXPECT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; }))
        << "the tick does not rest again once the dialog is gone";
}

} // namespace browser_session_startup_test
