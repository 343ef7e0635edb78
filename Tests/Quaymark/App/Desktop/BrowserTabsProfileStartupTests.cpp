// The browser tab start-up tests of a dialog over the tab strip, a browser without its tree, and
// each browser in a fresh home with a default profile of its own.
#include "BrowserTabsStartup.hpp"

#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QScopeGuard>

#include <X11/keysym.h>

using namespace browser_tabs_startup;


namespace {

// Firefox alone: Chromium's clear-data command opens a tab, not a dialog over the strip.
class BrowserDialogStartup : public BrowserTabsStartup {};

} // namespace

// Firefox's "Clear browsing data and cookies" dialog (Ctrl+Shift+Delete) takes the window's tab
// list out of its tree while it is up: such a read is no answer about the tabs. The rows stay,
// drawn live (the browser answers: it is no silence), no tab goes to Recently Closed, and once the
// dialog is gone the window is read as before.
TEST_P(BrowserDialogStartup, ADialogThatHidesTheTabStripClosesNoTab)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const WindowInfo window = app()->windows.front();
    const auto behindDialog = [&] {
        const auto tabs = state->genericTabs(window);
        return tabs && tabs->isBehindDialog && !tabs->isStale;
    };
    const auto rowsDrawnLive = [&] {
        const QList<BrowserTabRow*> shown = rows();
        return !shown.isEmpty() && std::none_of(shown.cbegin(), shown.cend(), [](const BrowserTabRow* r) {
            return r->drawn().isStale || r->drawn().tooltip.value_or(QString()).contains(QStringLiteral("not answering"));
        });
    };
    QStringList seen = pageTitles;
    const auto rowsStay = [&] {
        if (rowTitles() != pageTitles)
            seen = rowTitles();
        return seen == pageTitles;
    };

    ASSERT_TRUE(typeToBrowser(XK_Delete, {XK_Control_L, XK_Shift_L})) << "the browser's window never took the keyboard";
    // A read found the window without its tab list: the rows are the last read's now.
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || behindDialog(); }, 30000)) << "no read found the strip hidden: " << describe();
    EXPECT_TRUE(rowsDrawnLive()) << "the rows of a window behind its dialog are drawn as not answering";
    QElapsedTimer up;
    up.start();
    runAlongTheWall([&] { return !rowsStay() || up.elapsed() > 8000; }, 60000);
    EXPECT_EQ(seen, pageTitles) << "the rows left the panel while the dialog was up";
    EXPECT_TRUE(rowsDrawnLive()) << "the rows of a window behind its dialog are drawn as not answering";

    ASSERT_TRUE(typeToBrowser(XK_Escape, {})) << "the browser's window never took the keyboard";
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || !behindDialog(); }, 30000)) << "the rows stay marked: " << describe();
    EXPECT_EQ(seen, pageTitles);
    QStringList recorded;
    for (const BrowserClosedTabStore::Entry& entry : closed->entries())
        recorded << entry.title + QStringLiteral(" <") + entry.url + u'>';
    EXPECT_TRUE(recorded.isEmpty()) << "recorded as closed: " << recorded.join(QStringLiteral(", ")).toStdString();
}

// A second profile of the browser started beside the first, and quit again: the first's tabs stay
// listed all along, and none of them is recorded as closed.
TEST_P(BrowserTabsStartup, ASecondProfileStartedAndQuitBesideTheFirstClosesNoneOfItsTabs)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const qint32 first = app()->pid;
    const auto recorded = [&] {
        QStringList entries;
        for (const BrowserClosedTabStore::Entry& entry : closed->entries())
            entries << entry.title + QStringLiteral(" <") + entry.url + u'>';
        return entries.join(QStringLiteral(", ")).toStdString();
    };
    // The second process's windows, as the state lists them.
    const auto secondWindows = [&] {
        qsizetype count = 0;
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.bundleIdentifier == GetParam().entryId)
                for (const WindowInfo& window : candidate.windows)
                    count += window.ownerPID != first ? 1 : 0;
        return count;
    };

    // The user keeps the panel in view, the pointer resting on it, while the second browser's
    // window takes the keyboard.
    ASSERT_TRUE(revealPanel()) << "the panel is not shown";

    QTemporaryDir secondProfile;
    ASSERT_TRUE(secondProfile.isValid());
    QStringList arguments = GetParam().arguments(secondProfile.path());
    if (GetParam().entryId.startsWith(QLatin1String("firefox"))) {
        QFile settings(QDir(secondProfile.path()).filePath(QStringLiteral("user.js")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(firefoxSettings);
        arguments << QStringLiteral("-no-remote");
    }
    QProcess second;
    second.setProcessEnvironment(browser.processEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(GetParam().program, arguments << urls.value(3));
    ASSERT_TRUE(second.waitForStarted(30000));
    const auto stop = qScopeGuard([&] {
        second.terminate();
        if (!second.waitForFinished(15000)) {
            second.kill();
            second.waitForFinished(5000);
        }
    });
    // The first process's tabs as the state holds them.
    const auto firstTitles = [&] {
        QStringList titles;
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.bundleIdentifier == GetParam().entryId)
                for (const WindowInfo& window : candidate.windows)
                    if (const auto tabs = state->genericTabs(window); tabs && window.ownerPID == first)
                        for (const GenericTabInfo& tab : tabs->allTabs())
                            titles << GenericTabDisplayTitle::cleaned(tab.title);
        return titles;
    };
    QStringList seen = pageTitles;
    const auto rowsStay = [&] {
        if (firstTitles() != pageTitles)
            seen = firstTitles();
        return seen == pageTitles;
    };
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || !closed->entries().isEmpty() || secondWindows() > 0; }))
        << "the second profile's window is not listed: " << describe();
    QElapsedTimer beside;
    beside.start();
    runAlongTheWall([&] { return !rowsStay() || !closed->entries().isEmpty() || beside.elapsed() > 10000; }, 60000);
    EXPECT_TRUE(closed->entries().isEmpty()) << "recorded as closed while the second profile started: " << recorded();

    second.terminate();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_TRUE(runAlongTheWall([&] { return secondWindows() == 0; })) << describe();
    beside.restart();
    runAlongTheWall([&] { return !rowsStay() || beside.elapsed() > 6000; }, 60000);
    EXPECT_EQ(seen, pageTitles) << "the first profile's tabs changed";
    // The quit closed the second's own tab only (a quit's tabs are listed as a window's close's are).
    const QStringList firstURLs = urls.mid(0, 3);
    EXPECT_TRUE(std::none_of(closed->entries().cbegin(), closed->entries().cend(), [&](const BrowserClosedTabStore::Entry& entry) {
        return firstURLs.contains(entry.url) || pageTitles.contains(GenericTabDisplayTitle::cleaned(entry.title));
    })) << "recorded as closed: " << recorded();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserDialogStartup, ::testing::Values(browserCases()[0]),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

namespace {

// Chromium as its desktop entry starts it: without the flag that makes it build its tree.
class BrowserWithoutItsTree : public BrowserTabsStartup {
protected:
    // The hints the list shows (a rebuilt section's old widgets may wait hidden for their deletion).
    QStringList hints() const { return shownHints(); }
};

BrowserCase chromiumWithoutItsFlag()
{
    BrowserCase browser = browserCases()[1];
    browser.name = "ChromiumWithoutItsFlag";
    browser.arguments = [](const QString& profile) {
        QStringList arguments{QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--no-first-run"),
                              QStringLiteral("--no-default-browser-check"), QStringLiteral("--password-store=basic")};
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        return arguments;
    };
    return browser;
}

} // namespace

TEST_P(BrowserWithoutItsTree, ItsRowSaysHowToBringItsTabs)
{
    ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is listed";
    EXPECT_TRUE(runUntil([&] { return hints().size() == 1 && hints().front().contains(QLatin1String("--force-renderer-accessibility")); }))
        << "hints [" << hints().join(QStringLiteral(" | ")).toStdString() << "] " << describe();
    EXPECT_TRUE(rows().isEmpty());
    // The log tells of the missing switch, once for the process however many reads find no tree.
    const auto told = [&] {
        QStringList lines;
        const DiagnosticLogSnapshot snapshot = log.snapshot();
        for (const QString& line : snapshot.persistentEntries + snapshot.ephemeralEntries)
            if (line.contains(QLatin1String("browser_tabs_unreadable")))
                lines << line;
        return lines;
    };
    ASSERT_TRUE(runUntil([&] { return !told().isEmpty(); })) << "the log says nothing of the missing switch";
    EXPECT_TRUE(told().front().contains(QLatin1String("--force-renderer-accessibility"))) << told().front().toStdString();
    // Three more reads of the window, each without its tree: with nothing to walk the tick no
    // longer reads it, and each showing of the panel does.
    PanelController& panel = delegate->mainPanel()->panel();
    for (int round = 0; round < 3; ++round) {
        const int reads = state->genericTabInventoryValues().accessibilityReadsStarted;
        if (panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return !panel.isShown(); })) << "the panel does not hide";
        panel.toggleFromKeyboardShortcut();
        EXPECT_TRUE(runUntil([&] {
            return panel.isShown() && state->genericTabInventoryValues().accessibilityReadsStarted > reads && !state->isRefreshingAccessibilityTabs();
        })) << "the showing read nothing (round " << round << ")";
    }
    ASSERT_EQ(hints().size(), 1);
    EXPECT_EQ(told().size(), 1) << told().join(u'\n').toStdString();
}

TEST_P(BrowserTabsStartup, AWindowWithItsTreeShowsNoHint)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    // Reads go on while the rows stand: none of them counts the window as one without a tree.
    QElapsedTimer reading;
    reading.start();
    bool hinted = false;
    runAlongTheWall([&] {
        hinted = hinted || !shownHints().isEmpty();
        return hinted || reading.elapsed() > 6000;
    }, 60000);
    EXPECT_FALSE(hinted) << describe();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserWithoutItsTree, ::testing::Values(chromiumWithoutItsFlag()),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

namespace {

// The browser started with no profile of the test's in a fresh home: it makes its own default
// profile where it does on this system, and the program, started in the same home, finds it.
class BrowserInItsOwnProfile : public BrowserTabsStartup {
protected:
    BrowserInItsOwnProfile() { inItsOwnProfile = true; }

    // Whether a session file the browser wrote anywhere under the home names every page:
    // Gecko's LZ4 block of "sessionstore-backups/recovery.jsonlz4", Chromium's command logs in
    // "Sessions" (addresses stored as they are).
    bool sessionFileNamesThePages(const QStringList& pages) const
    {
        QDirIterator found(profile.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QFileInfo file(found.next());
            const QString folder = file.dir().dirName();
            const bool gecko = folder == QLatin1String("sessionstore-backups") && file.fileName() == QLatin1String("recovery.jsonlz4");
            if (!(gecko || (folder == QLatin1String("Sessions") && file.fileName().startsWith(QLatin1String("Session_")))))
                continue;
            QFile open(file.filePath());
            if (file.size() > 16 * 1024 * 1024 || !open.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = open.readAll();
            if (gecko) {
                // "mozLz40\0", the text's size (little-endian), one LZ4 block.
                if (bytes.size() < 12 || !bytes.startsWith(QByteArrayView("mozLz40\0", 8)))
                    continue;
                const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + 8);
                if (size > 64 * 1024 * 1024)
                    continue;
                QByteArray text(qsizetype(size), Qt::Uninitialized);
                const int got = LZ4_decompress_safe(bytes.constData() + 12, text.data(), int(bytes.size() - 12), int(text.size()));
                if (got < 0)
                    continue;
                text.resize(got);
                bytes = text;
            }
            if (std::all_of(pages.cbegin(), pages.cend(), [&](const QString& page) { return bytes.contains(page.toUtf8()); }))
                return true;
        }
        return false;
    }
    // The rows of the pages with their addresses; a row of another page (a browser's own first
    // page) is left out.
    bool pagesListedWithTheirAddresses() const
    {
        for (qsizetype page = 0; page < pageTitles.size(); ++page) {
            const BrowserTabRow* pageRow = row(pageTitles[page]);
            if (!pageRow || pageRow->genericIdentity()->tab.url != std::optional(urls[page]))
                return false;
        }
        return true;
    }
};

} // namespace

TEST_P(BrowserInItsOwnProfile, ItsDefaultProfileInAFreshHomeIsFoundAndItsSessionFileGivesTheTabsAddresses)
{
    ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is listed";
    const auto showsThePages = [&] {
        const QStringList shown = browserTitles();
        return std::all_of(pageTitles.cbegin(), pageTitles.cend(), [&](const QString& t) { return shown.contains(t); });
    };
    ASSERT_TRUE(runUntil(showsThePages)) << "the browser shows its pages: " << describe();
    // The browser writes its session a while after its pages load.
    const QStringList pages = urls.mid(0, 3);
    ASSERT_TRUE(runAlongTheWall([&] { return sessionFileNamesThePages(pages); }, 120000))
        << "the browser wrote no session file naming its pages under its home";

    if (GetParam().documentPerTab) {
        // Its tree gives every loaded tab's page: the file alone knows the tabs it restores after
        // a crash and loads only when they come to the front.
        browser.kill();
        ASSERT_TRUE(browser.waitForFinished(30000));
        browser.start(GetParam().program, GetParam().ownProfileArguments());
        ASSERT_TRUE(browser.waitForStarted(30000));
        const qint64 restarted = browser.processId();
        ASSERT_TRUE(runUntil([&] { return app() && app()->pid == restarted && showsThePages(); }))
            << "the browser restored its pages: " << describe();
    }
    // Its background tabs have the addresses its session file gives them.
    EXPECT_TRUE(runUntil([&] { return pagesListedWithTheirAddresses(); })) << describe() << " " << addresses().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserInItsOwnProfile, ::testing::ValuesIn(browserCases()),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

namespace {

// Chromium on a profile folder of its own whose path holds spaces: its browser process rewrites
// its command line to one title, its arguments joined by spaces.
class BrowserInASpacedProfile : public BrowserInItsOwnProfile {
protected:
    BrowserInASpacedProfile()
    {
        inItsOwnProfile = false;
        spacedProfile = true;
    }
};

} // namespace

// The program finds that folder from the title and reads the browser's session file there: the
// background tabs, whose pages the tree does not give, have their addresses.
TEST_P(BrowserInASpacedProfile, ItsProfileIsFoundFromItsRewrittenCommandLineAndItsSessionFileGivesTheTabsAddresses)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles; })) << describe();
    ASSERT_TRUE(runAlongTheWall([&] { return sessionFileNamesThePages(urls.mid(0, 3)); }, 120000))
        << "the browser wrote no session file naming its pages";
    EXPECT_TRUE(runUntil([&] { return pagesListedWithTheirAddresses(); })) << describe() << " " << addresses().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserInASpacedProfile, ::testing::Values(browserCases()[1]),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });
