// The program started on a real X11 desktop (Xvfb, openbox, a private session bus with AT-SPI's
// bus launcher and the session's accessibility switch on) beside Debian's Firefox ESR and
// Chromium, each on a private profile, showing pages served on 127.0.0.1: the browser's tabs are
// listed under its row with their titles and the active one marked; a row's click brings its tab
// to the front; a row's close button closes its tab; a tab opened in the browser shows within the
// refresh. Every effect is checked against the browser's own tree and its window's title. The
// tab-preview drawer shows the active tab's page cut from the browser's window (in front, or behind
// another program's window), and a tab never in front shows its icon and says it has no picture.
// Each browser is also started with no profile of the test's in a fresh home, where it makes its
// own default profile, and the program finds that profile's session file.
#include "BrowserTabsStartup.hpp"

#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <X11/keysym.h>

using namespace browser_tabs_startup;

TEST_P(BrowserTabsStartup, ItsTabsAreListedSelectedClosedAndFollowedThroughItsOwnTree)
{
    // Listed under the browser's row, in the browser's order, the browser's active tab marked.
    ASSERT_TRUE(runUntil([&] { return app() != nullptr; })) << "the browser's window is listed";
    ASSERT_TRUE(runUntil([&] { return browserTitles() == pageTitles; })) << "the browser shows its pages: " << describe();
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    EXPECT_TRUE(names(browserSelected(), activeRowTitle())) << describe();
    // Addresses from the pages' documents: every tab's where the browser keeps a document per
    // tab (Firefox), else the active tab's.
    EXPECT_TRUE(runUntil([&] {
        for (const BrowserTabRow* tabRow : rows()) {
            const qsizetype page = pageTitles.indexOf(tabRow->drawn().title);
            const auto& url = tabRow->genericIdentity()->tab.url;
            if ((tabRow->isActiveTab() || GetParam().documentPerTab) && url != std::optional(urls.value(page)))
                return false;
        }
        return true;
    })) << describe() << " " << addresses().toStdString();

    // A click on a background tab's row brings that tab to the front.
    const QString target = activeRowTitle() == pageTitles[2] ? pageTitles[0] : pageTitles[2];
    // The list may lay its rows out anew at any read: each row is taken as it stands.
    // A click the list takes while it lays its rows out anew may go to a row being replaced: the
    // row is clicked again if its tab did not come to the front (at most twice more).
    bool selected = false;
    for (int click = 0; click < 3 && !selected; ++click) {
        BrowserTabRow* targetRow = nullptr;
        ASSERT_TRUE(runUntil([&] { return (targetRow = row(target)) != nullptr; })) << describe();
        clickByHand(targetRow);
        selected = runUntil([&] { return names(browserSelected(), target); }, 30000);
    }
    EXPECT_TRUE(selected) << "the browser's tree: " << describe();
    EXPECT_TRUE(runUntil([&] { return windowTitle().startsWith(target); })) << "the window's title: " << describe();
    EXPECT_TRUE(runUntil([&] { return activeRowTitle() == target; })) << describe();

    // The close button of another tab's row closes that tab in the browser, and its row goes.
    const QString closed = pageTitles[1];
    QStringList left = pageTitles;
    left.removeOne(closed);
    const bool closedInBrowser = closeThroughItsRow(closed, left);
    EXPECT_TRUE(closedInBrowser) << describe();
    EXPECT_TRUE(runUntil([&] { return rowTitles() == left; })) << describe();

    // A tab opened in the browser itself shows at the next read: the page handed to the running
    // browser by its own command line, as a desktop's "open link" does.
    QProcess opener;
    startOpening(opener, urls[3]);
    ASSERT_TRUE(opener.waitForStarted(30000));
    EXPECT_TRUE(runUntil([&] { return browserTitles().contains(openedTitle); })) << "the browser opened the page: " << describe();
    opener.waitForFinished(30000);
    EXPECT_TRUE(runUntil([&] { return rowTitles() == left + QStringList{openedTitle} && activeRowTitle() == openedTitle; }))
        << describe();
}

// With many tabs open, a background tab is too narrow for a close button of its own: the close
// button of its row closes that tab alone, and the tab selected before stays selected.
TEST_P(BrowserTabsStartup, TheCloseOfABackgroundRowAmongManyTabsClosesThatTabAloneAndKeepsTheSelection)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles; })) << describe();
    QStringList berths;
    QStringList pages;
    for (int i = 1; i <= 27; ++i) {
        const QString title = QStringLiteral("Berth %1").arg(i);
        quaymark::testing::LocalHttpServer::Response page;
        page.body = QStringLiteral("<!doctype html><html><head><title>%1</title></head><body><h1>%1</h1></body></html>").arg(title).toUtf8();
        page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        server.route(port, "/berth/" + QByteArray::number(i), page);
        berths << title;
        pages << quaymark::testing::LocalHttpServer::origin(port) + QStringLiteral("berth/%1").arg(i);
    }
    QProcess opener;
    startOpening(opener, pages.front(), pages.mid(1));
    ASSERT_TRUE(opener.waitForStarted(30000));
    const auto browserNames = [&] {
        QStringList found;
        // Chromium adds a tab's state to its name (" - Memory usage - ...").
        for (const auto& tab : browserTabs())
            found << tab.name.section(QStringLiteral(" - "), 0, 0);
        return found;
    };
    const auto allOpen = [&] {
        const QStringList open = browserNames();
        return open.size() == 30 && std::all_of(berths.cbegin(), berths.cend(), [&](const QString& berth) {
                   return std::any_of(open.cbegin(), open.cend(), [&](const QString& name) { return names(name, berth); });
               });
    };
    ASSERT_TRUE(runUntil(allOpen, 180000)) << "the browser opened the pages: " << browserNames().join(", ").toStdString();
    opener.waitForFinished(30000);
    ASSERT_TRUE(runUntil([&] { return rows().size() == 30; }, 180000)) << describe();
    // Each window draws one row active, that of the tab whose page it shows (its title names it):
    // Firefox opens all but the first of the pages it is handed at once in a window of their own,
    // so two of its tabs are selected, one in each window.
    const auto wrongActiveRows = [&] {
        const auto listed = platform.windowServer->windowList({});
        const auto windows = listed ? *listed : std::remove_cvref_t<decltype(*listed)>{};
        QHash<quint32, QStringList> activeByWindow;
        for (const BrowserTabRow* tabRow : rows()) {
            if (!tabRow->genericIdentity())
                return QStringLiteral("a row of no tab");
            QStringList& active = activeByWindow[tabRow->genericIdentity()->tab.windowID];
            if (tabRow->isActiveTab())
                active << tabRow->drawn().title;
        }
        QStringList wrong;
        for (auto it = activeByWindow.cbegin(); it != activeByWindow.cend(); ++it) {
            QString title;
            for (const auto& window : windows)
                if (window.number == it.key())
                    title = window.title.value_or(QString());
            if (it->size() != 1 || !title.startsWith(it->front() + u' '))
                wrong << QStringLiteral("window '%1' draws [%2] active").arg(title, it->join(QStringLiteral(", ")));
        }
        return wrong.join(QStringLiteral("; "));
    };
    QString wrongActive;
    EXPECT_TRUE(runUntil([&] { return (wrongActive = wrongActiveRows()).isEmpty(); }, 60000)) << wrongActive.toStdString() << "; " << describe();
    const QString selected = browserSelected().section(QStringLiteral(" - "), 0, 0);
    const QString target = selected == berths[12] ? berths[13] : berths[12];
    QStringList left = browserNames();
    left.removeOne(target);
    ASSERT_EQ(left.size(), 29);

    // The row's close button, the pointer on its row.
    QStringList leftTitles = browserTitles();
    leftTitles.removeOne(target);
    const bool closed = closeThroughItsRow(target, leftTitles);
    const auto told = [&] {
        QStringList selectedRows;
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->genericIdentity()->tab.isSelected)
                selectedRows << tabRow->drawn().title;
        const BrowserTabRow* targetRow = row(target);
        return "; the row's note '" + (targetRow ? targetRow->drawn().note.value_or(QString()) : QStringLiteral("no row")).toStdString()
               + "'; rows read selected [" + selectedRows.join(", ").toStdString() + "]";
    };
    EXPECT_TRUE(closed) << "the browser: " << browserNames().join(", ").toStdString() << told();
    EXPECT_TRUE(browserNames() == left) << "another tab closed: " << browserNames().join(", ").toStdString();
    EXPECT_TRUE(runUntil([&] { return names(browserSelected(), selected); }, 30000))
        << "the tab selected before, " << selected.toStdString() << ", is selected: " << browserSelected().toStdString();
    EXPECT_TRUE(runUntil([&] { return rows().size() == 29 && row(target) == nullptr; })) << describe();
}

TEST_P(BrowserTabsStartup, TheActiveTabShowsItsWindowsPictureInFrontOrBehindAndATabNeverInFrontSaysItHasNone)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    const QString first = activeRowTitle();
    const QColor firstColour = pageColours[pageTitles.indexOf(first)];

    // The active page is taken from the browser's own window, its web area cut out, and the
    // drawer shows it for its row.
    // A page not painted yet is taken again: the clock runs no faster than the wall's here, so the
    // browser has the time it would have to paint.
    // A capture that found no picture is not tried again by the recorder (on a busy machine the
    // browser's tree may not answer in time, or the page was still loading under another title):
    // the drawer asks for the missing picture as the pointer comes to rest on the row.
    std::optional<BrowserTabPreviewRecord> record;
    const QString neverShown = first == pageTitles[1] ? pageTitles[2] : pageTitles[1];
    bool taken = runAlongTheWall([&] { return (record = picture(first)).has_value(); }, 60000);
    for (int look = 0; look < 3 && !taken; ++look) {
        hover(neverShown);
        hover(first);
        taken = runAlongTheWall([&] { return (record = picture(first)).has_value(); }, 30000);
    }
    ASSERT_TRUE(taken) << describe() << "\n" << recorderLog();
    EXPECT_TRUE(runAlongTheWall([&] {
        record = picture(first);
        return record && showsPage(record->image, firstColour);
    })) << "the picture is the page's\n" << recorderLog();
    BrowserTabPreviewSessionModel* session = hover(first);
    ASSERT_TRUE(session && session->target() && names(session->target()->title, first)) << describe(session);
    EXPECT_TRUE(showsPage(session->image(), firstColour)) << "the drawer shows the active tab's picture: " << describe(session);
    // Cut where the page is: its background reaches every edge of the picture, and the card
    // draws it to its own edges.
    EXPECT_TRUE(strayEdges(record->image, firstColour).isEmpty())
        << "the picture's edges: " << listed(strayEdges(record->image, firstColour))
        << keptPictures("taken", {{"record", record->image}, {"card", drawnPage()}}) << "\n" << recorderLog();
    EXPECT_TRUE(strayEdges(drawnPage(), firstColour).isEmpty())
        << "the card's page: " << listed(strayEdges(drawnPage(), firstColour))
        << keptPictures("card", {{"record", record->image}, {"card", drawnPage()}});

    // A tab never in front has no picture: its card shows the tab's icon and says why.
    session = hover(neverShown);
    ASSERT_TRUE(session && session->target() && names(session->target()->title, neverShown)) << describe(session);
    EXPECT_TRUE(session->image().isNull()) << "a tab never shown has a picture";
    EXPECT_FALSE(session->isLoading());
    BrowserTabPreviewDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
    BrowserTabPreviewPageView* page = nullptr;
    EXPECT_TRUE(runUntil([&] {
        const auto* content = drawer.contentHost() ? drawer.contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
        page = content ? content->page() : nullptr;
        return page && !page->note().isEmpty();
    }, 30000)) << "the card says why it shows no picture";
    if (page) {
        EXPECT_FALSE(page->showsPicture());
    }

    // With the browser behind another program's window and no picture kept, its active tab is
    // taken from its window when the drawer asks for it.
    const auto other = desktop->startClient({"--class", "Other", "--title", "Other", "--geometry", "140x140+1450+850"});
    // The run's desktop outlives the test: the other program ends with it.
    const auto otherEnds = qScopeGuard([&] {
        other.process->kill();
        other.process->waitForFinished(10000);
    });
    ASSERT_NE(other.window, 0u);
    ASSERT_TRUE(runUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return app() && (!front || front->pid != app()->pid);
    })) << "the other program comes to the front";
    cache->clear();
    ASSERT_FALSE(picture(first).has_value());
    const auto shownFirst = target(first);
    // Each look asks once; a look whose reads of the browser's tree ran out of time, or that found
    // the page not drawn yet (a busy machine), is followed by another as the pointer comes back to
    // the row, for a minute.
    session = hover(first);
    for (const QDeadlineTimer looks(std::chrono::minutes(1)); !looks.hasExpired() && session && session->image().isNull();) {
        hover(neverShown);
        session = hover(first);
    }
    ASSERT_TRUE(session && session->target() && names(session->target()->title, first)) << describe(session);
    EXPECT_FALSE(session->image().isNull()) << "the active tab of a browser behind: " << describe(session) << "\n" << recorderLog();
    EXPECT_TRUE(picture(first).has_value()) << "kept for the next look";
    EXPECT_TRUE(strayEdges(session->image(), firstColour).isEmpty())
        << "the picture of the browser behind: " << listed(strayEdges(session->image(), firstColour))
        << keptPictures("behind", {{"session", session->image()}, {"card", drawnPage()}}) << "\n" << recorderLog();

    // The window moved and resized after its tabs were read: the picture taken then is cut where
    // the page is now, not where it was.
    const WindowInfo window = app()->windows.front();
    const QRect placed(520, 60, 1000, 620);
    ASSERT_TRUE(placeWindow(window.id, placed));
    ASSERT_TRUE(runUntil([&] {
        const auto windows = platform.windowServer->windowList({});
        return windows && std::any_of(windows->cbegin(), windows->cend(), [&](const platform::WindowServerWindow& w) {
                   return w.number == window.id && std::abs(w.bounds.left() - window.frame.left()) > 100;
               });
    }, 60000)) << "the window manager never placed the window";
    cache->clear();
    session = hover(neverShown);
    session = hover(first);
    // A window just resized may not have drawn its page at the new size yet.
    for (const QDeadlineTimer looks(std::chrono::minutes(1)); !looks.hasExpired() && session && session->image().isNull();) {
        hover(neverShown);
        session = hover(first);
    }
    ASSERT_TRUE(session && session->target() && names(session->target()->title, first)) << describe(session);
    EXPECT_FALSE(session->image().isNull()) << "the moved window's page: " << describe(session) << "\n" << recorderLog();
    EXPECT_TRUE(strayEdges(session->image(), firstColour).isEmpty())
        << "the moved window's picture: " << listed(strayEdges(session->image(), firstColour))
        << keptPictures("moved", {{"session", session->image()}, {"card", drawnPage()}}) << "\n" << recorderLog();
    EXPECT_TRUE(strayEdges(drawnPage(), firstColour).isEmpty())
        << "the card's page of the moved window: " << listed(strayEdges(drawnPage(), firstColour))
        << keptPictures("moved card", {{"session", session->image()}, {"card", drawnPage()}});
}

TEST_P(BrowserTabsStartup, PicturesStayWithTheirTabsThroughACloseAMoveAndADuplicate)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    const auto colourOf = [&](const QString& title) { return pageColours[pageTitles.indexOf(title)]; };
    // Each tab in front in turn, its picture taken (the drawer asks for a missing one as the
    // pointer comes to rest on the row).
    for (const QString& title : pageTitles) {
        bool selected = false;
        for (int click = 0; click < 3 && !selected; ++click) {
            BrowserTabRow* tabRow = nullptr;
            ASSERT_TRUE(runUntil([&] { return (tabRow = row(title)) != nullptr; })) << describe();
            clickByHand(tabRow);
            selected = runUntil([&] { return names(browserSelected(), title) && activeRowTitle() == title; }, 30000);
        }
        ASSERT_TRUE(selected) << describe();
        bool taken = runAlongTheWall([&] { return showsPage(picture(title) ? picture(title)->image : QImage(), colourOf(title)); }, 30000);
        for (int look = 0; look < 3 && !taken; ++look) {
            hover(title == pageTitles[0] ? pageTitles[1] : pageTitles[0]);
            hover(title);
            taken = runAlongTheWall([&] { return showsPage(picture(title) ? picture(title)->image : QImage(), colourOf(title)); }, 30000);
        }
        ASSERT_TRUE(taken) << title.toStdString() << ": " << describe() << "\n" << recorderLog();
    }
    // Every listed tab's card shows its own page, never another's; only a copy just made (one row of
    // a title listed twice) may have no picture yet, with its note.
    const auto eachShowsItsOwn = [&](const char* after) {
        const QStringList listed = rowTitles();
        QSet<QString> withoutPicture;
        for (qsizetype at = 0; at < listed.size(); ++at) {
            const QString& title = listed[at];
            // Of two rows of one title, the second is the second of them.
            const int occurrence = int(listed.mid(0, at).count(title));
            // Right after a change the drawer may still show the card it had: the pointer comes
            // back to the row from a row of another title (at most twice more), as a user's would.
            const auto forTitle = [&](BrowserTabPreviewSessionModel* s) { return s && s->target() && names(s->target()->title, title); };
            const auto other = std::find_if(listed.cbegin(), listed.cend(), [&](const QString& t) { return t != title; });
            BrowserTabPreviewSessionModel* session = hover(title, occurrence);
            for (int look = 1; look < 3 && !forTitle(session) && other != listed.cend(); ++look) {
                hover(*other);
                session = hover(title, occurrence);
            }
            ASSERT_TRUE(forTitle(session)) << after << ": " << describe(session);
            const bool mayBeACopy = listed.count(title) > 1 && !withoutPicture.contains(title);
            // A picture carried to the tab's new element may come a read later; meanwhile the
            // drawer may let its tab go for a moment as the tab's element is found anew.
            if (!mayBeACopy)
                runUntil([&] { return !session->image().isNull() && forTitle(session); }, 30000);
            // The picture is the tab's while the drawer still shows that tab.
            ASSERT_TRUE(forTitle(session)) << after << ": the drawer went from " << title.toStdString() << " to " << describe(session)
                                           << " under a resting pointer: " << whereRowsStand();
            const QImage shown = session->image();
            for (const QColor& colour : pageColours) {
                if (colour != colourOf(title)) {
                    EXPECT_FALSE(showsPage(shown, colour)) << after << ": " << title.toStdString() << " shows another tab's page";
                }
            }
            if (shown.isNull()) {
                EXPECT_TRUE(mayBeACopy) << after << ": " << title.toStdString() << " lost its picture: " << describe(session) << "\n"
                                        << recorderLog();
                withoutPicture.insert(title);
                BrowserTabPreviewDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->browserTabPreview();
                EXPECT_TRUE(runUntil([&] {
                    const auto* content = drawer.contentHost() ? drawer.contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
                    return content && content->page() && !content->page()->note().isEmpty();
                }, 30000)) << after << ": " << title.toStdString() << " has no picture and no note: " << describe(session) << ", "
                              << (drawer.contentHost() ? drawer.contentHost()->findChildren<BrowserTabPreviewDrawerView*>().size() : 0)
                              << " drawer views";
            } else {
                EXPECT_TRUE(showsPage(shown, colourOf(title))) << after << ": " << title.toStdString() << " " << describe(session);
            }
        }
    };

    // A close: the first tab goes, the others move up a place in the strip.
    const QString closed = pageTitles[0];
    QStringList left = pageTitles;
    left.removeOne(closed);
    const bool closedInBrowser = closeThroughItsRow(closed, left);
    ASSERT_TRUE(closedInBrowser) << describe();
    ASSERT_TRUE(runUntil([&] { return rowTitles() == left; })) << describe();
    eachShowsItsOwn("after the close");

    // A move: the selected tab taken a place along the strip with the browser's own keys.
    const QString moved = activeRowTitle();
    ASSERT_FALSE(moved.isEmpty()) << describe();
    const QStringList before = rowTitles();
    QStringList reordered = before;
    reordered.swapItemsAt(0, 1);
    ASSERT_TRUE(typeToBrowser(before.indexOf(moved) == 0 ? XK_Next : XK_Prior, {XK_Control_L, XK_Shift_L}))
        << "the browser's window never took the keyboard";
    ASSERT_TRUE(revealPanel()) << "the panel did not come out again";
    ASSERT_TRUE(runUntil([&] { return browserTitles() == reordered; })) << "the browser moved its tab: " << describe();
    ASSERT_TRUE(runUntil([&] { return rowTitles() == reordered; })) << describe();
    eachShowsItsOwn("after the move");

    // A duplicate: the browser's own Duplicate command from a tab's context menu, the pointer's
    // right button on the tab in the strip, then the menu's item. The copy goes where the browser
    // puts it (beside the tab, or at the strip's end).
    const QString copied = reordered[0];
    const QString copiedURL = urls[pageTitles.indexOf(copied)];
    const auto duplicated = [&](const QStringList& titles) {
        QStringList others = titles;
        return others.removeOne(copied) && others == reordered;
    };
    bool madeCopy = false;
    for (int attempt = 0; attempt < 3 && !madeCopy && browserTitles().count(copied) == 1; ++attempt) {
        const auto tabs = browserTabs();
        const auto tab = std::find_if(tabs.cbegin(), tabs.cend(), [&](const auto& t) { return names(t.name, copied); });
        ASSERT_NE(tab, tabs.cend()) << describe();
        ASSERT_FALSE(tab->extents.isEmpty()) << "the browser gives no place for its tab " << copied.toStdString();
        // The browser's window in front, as the user's click on it would bring it, and the
        // pointer off the panel, which goes with its drawers (they stand over the strip's start),
        // then on the tab in the strip and its right button.
        ASSERT_TRUE(activateBrowser());
        ASSERT_TRUE(leavePanel()) << "the panel stayed after the pointer left it";
        hand->moveTo(tab->extents.center(), [this] { step(); });
        hand->click([this] { step(); }, 3);
        const qint32 pid = app()->pid;
        // A menu that did not open (the click came before the window took it) is asked for again.
        // The item is asked for once: the condition is looked at again after it holds.
        bool asked = false;
        if (!runUntil([&] { return asked = asked || probe->activateMenuItem(pid, GetParam().duplicateItem); }, 20000))
            continue;
        madeCopy = runUntil([&] { return duplicated(browserTitles()); }, 30000);
    }
    // A menu item taken just after its look ran out of time still makes its copy.
    madeCopy = madeCopy || runUntil([&] { return duplicated(browserTitles()); }, 30000);
    ASSERT_TRUE(madeCopy) << "the browser duplicated its tab: " << describe();
    // The pointer leaves the strip, where a tab's own hover card would cover the page, for the
    // panel, brought out again at the edge.
    ASSERT_TRUE(revealPanel()) << "the panel did not come out again";
    ASSERT_TRUE(runUntil([&] { return duplicated(rowTitles()); })) << describe();
    // The copy and its tab share their title and address: each row of the title has the page's
    // address where the browser's tree gives one (every tab's in Firefox, the one in front's in
    // Chromium), and never another.
    EXPECT_TRUE(runUntil([&] {
        int withAddress = 0;
        for (int n = 0; n < 2; ++n) {
            const BrowserTabRow* copy = row(copied, n);
            if (!copy)
                return false;
            const auto& url = copy->genericIdentity()->tab.url;
            if (url && *url != copiedURL)
                return false;
            withAddress += url.has_value();
            if ((GetParam().documentPerTab || copy->isActiveTab()) && !url)
                return false;
        }
        return withAddress > 0;
    })) << describe() << " " << addresses().toStdString();
    eachShowsItsOwn("after the duplicate");
}

TEST_P(BrowserTabsStartup, ABackgroundTabWhoseTitleTicksKeepsItsAddressAndIsNeverListedClosed)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const auto ticker = [&]() -> const BrowserTabRow* {
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->drawn().title.startsWith(tickingTitle + u' '))
                return tabRow;
        return nullptr;
    };
    const auto url = [](const BrowserTabRow* tabRow) { return tabRow->genericIdentity()->tab.url.value_or(QString()); };

    // The ticking page opened in the browser comes to the front with its address.
    QProcess opener;
    startOpening(opener, tickingURL);
    ASSERT_TRUE(opener.waitForStarted(30000));
    opener.waitForFinished(30000);
    ASSERT_TRUE(runUntil([&] {
        const BrowserTabRow* tabRow = ticker();
        return tabRow && tabRow->isActiveTab() && url(tabRow) == tickingURL;
    })) << describe() << " " << addresses().toStdString();

    // Another tab brought to the front: the ticking one goes on ticking behind it.
    const QString front = pageTitles[0];
    bool selected = false;
    for (int click = 0; click < 3 && !selected; ++click) {
        BrowserTabRow* frontRow = nullptr;
        ASSERT_TRUE(runUntil([&] { return (frontRow = row(front)) != nullptr; })) << describe();
        clickByHand(frontRow);
        selected = runUntil([&] { return names(browserSelected(), front) && activeRowTitle() == front; }, 30000);
    }
    ASSERT_TRUE(selected) << describe();

    // Through several of its titles, as the panel reads the tabs again: it keeps its address where
    // the browser's tree holds every tab's page (Firefox), takes no other one where it holds the
    // active tab's only (Chromium), and no read lists it as closed.
    QSet<QString> seenTitles;
    QStringList lost;
    QStringList listedClosed;
    runAlongTheWall([&] {
        if (const BrowserTabRow* tabRow = ticker()) {
            seenTitles.insert(tabRow->drawn().title);
            const QString read = tabRow->drawn().title + QStringLiteral(" <") + url(tabRow) + u'>';
            const bool kept = url(tabRow) == tickingURL || (!GetParam().documentPerTab && url(tabRow).isEmpty());
            if (!kept && !lost.contains(read))
                lost << read;
        }
        for (const BrowserClosedTabStore::Entry& entry : closed->entries())
            if (entry.url == tickingURL && !listedClosed.contains(entry.title))
                listedClosed << entry.title;
        return seenTitles.size() >= 5;
    }, 180000);
    EXPECT_GE(seenTitles.size(), 5) << "the ticking tab's titles were not followed: " << describe();
    EXPECT_TRUE(lost.isEmpty()) << "read without its address or with another: " << lost.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(listedClosed.isEmpty()) << "listed as closed while open: " << listedClosed.join(QStringLiteral(", ")).toStdString();
}

TEST_P(BrowserTabsStartup, TwoTabsOfOneTitleKeepTheirOwnAddresses)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    // A page of the first page's title, opened in the browser: it comes to the front.
    QProcess opener;
    startOpening(opener, sameTitleURL);
    ASSERT_TRUE(opener.waitForStarted(30000));
    opener.waitForFinished(30000);
    const auto alike = [&] {
        QList<const BrowserTabRow*> found;
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->drawn().title == pageTitles[0])
                found << tabRow;
        return found;
    };
    const auto url = [](const BrowserTabRow* tabRow) { return tabRow->genericIdentity()->tab.url.value_or(QString()); };
    // The new tab in front has its own page's address; the other never takes it. (A browser may
    // open the page in a window of its own, where the first tab is its window's active one too.)
    const auto ownAddressInFront = [&](const BrowserTabRow* r) { return r->isActiveTab() && url(r) == sameTitleURL; };
    EXPECT_TRUE(runUntil([&] {
        const auto both = alike();
        return both.size() == 2 && std::any_of(both.cbegin(), both.cend(), ownAddressInFront);
    })) << describe() << " " << addresses().toStdString();
    const auto both = alike();
    for (const BrowserTabRow* tabRow : both) {
        if (!ownAddressInFront(tabRow)) {
            EXPECT_TRUE(url(tabRow).isEmpty() || url(tabRow) == urls[0])
                << "the other tab took the new tab's address: " << addresses().toStdString();
        }
    }
}

TEST_P(BrowserTabsStartup, ATabStillLoadingItsPageShowsTheLoadingMarkUntilThePageHasCome)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    QProcess opener;
    startOpening(opener, slowURL);
    ASSERT_TRUE(opener.waitForStarted(30000));
    opener.waitForFinished(30000);
    const auto slowRow = [&]() -> const BrowserTabRow* {
        for (const BrowserTabRow* tabRow : rows())
            if (tabRow->drawn().title == QLatin1String("Slow harbour"))
                return tabRow;
        return nullptr;
    };
    const auto marked = [&](const BrowserTabRow* tabRow) {
        const auto* mark = tabRow ? tabRow->findChild<QWidget*>(QStringLiteral("tabLoadingIndicator")) : nullptr;
        return mark && mark->isVisibleTo(tabRow);
    };
    EXPECT_TRUE(runUntil([&] { return marked(slowRow()); }, 45000))
        << "the loading page's row has no loading mark: " << describe();
    EXPECT_TRUE(runUntil([&] { return slowRow() && !marked(slowRow()); }, 150000))
        << "the mark stays after the page came: " << describe();
    for (const BrowserTabRow* tabRow : rows()) {
        if (tabRow != slowRow()) {
            EXPECT_FALSE(marked(tabRow)) << tabRow->drawn().title.toStdString();
        }
    }
}

TEST_P(BrowserTabsStartup, ABrowserThatStopsAnsweringKeepsItsRowsAndClosesNoTab)
{
    ASSERT_NE(atspi, nullptr);
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    // A complete read of the browser is known: a read of no tabs would list them all as closed.
    ASSERT_TRUE(runUntil([&] { return closed->comparesBrowser(GetParam().entryId); })) << describe();
    const qint32 pid = app()->pid;
    const WindowInfo window = app()->windows.front();
    const auto stale = [&] {
        const auto tabs = state->genericTabs(window);
        return tabs && tabs->isStale;
    };
    // The user keeps the panel in view, the pointer resting on it: a hidden panel reads no tabs.
    PanelController& shown = delegate->mainPanel()->panel();
    ASSERT_TRUE(revealPanel()) << "the panel is not shown";
    // At rest first, the browser followed by its own signs and the tick resting: a stop then gives
    // no sign of its own.
    ASSERT_TRUE(runUntil([&] { return state->refreshLoopValues().restsUntilTick != 0; })) << "the tick never rests: " << describe();

    // Stopped as a debugger or a heavy page stops it: its calls run out of time, and its rows stay.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    stoppedPid = pid;
    QStringList seen = pageTitles;
    const auto rowsStay = [&] {
        if (rowTitles() != pageTitles)
            seen = rowTitles();
        return seen == pageTitles;
    };
    // What a failure says: whether reads ran at all while the browser stood still, and what the
    // accessibility connection made of its calls.
    const bool readingAtStop = state->isRefreshingAccessibilityTabs();
    const bool windowsReadingAtStop = state->browserWindowInventoryState().isRefreshing();
    const int requestsAtStop = state->genericTabInventoryValues().accessibilityRefreshRequests;
    const int skipsAtStop = state->genericTabInventoryValues().settledAccessibilityReadsSkipped;
    const qint64 ticksAtStop = state->refreshLoopValues().ticksRun;
    const auto connectionState = [&] {
        const std::optional<quint64> silences = atspi->applicationSilences(pid);
        return std::string("stale ") + (stale() ? "yes" : "no") + ", "
               + (silences ? "answering (" + std::to_string(*silences) + " silences)" : std::string("unresponsive")) + ", calls timed out "
               + std::to_string(atspi->timedOutCalls()) + ", refused " + std::to_string(atspi->refusedCalls()) + ", reads pending "
               + std::to_string(atspi->pendingReads()) + ", known " + (atspi->knowsApplication(pid) ? "yes" : "no")
               + ", tab read running at the stop " + (readingAtStop ? "yes" : "no") + " and now "
               + (state->isRefreshingAccessibilityTabs() ? "yes" : "no")
               + ", window read running at the stop " + (windowsReadingAtStop ? "yes" : "no") + " and now "
               + (state->browserWindowInventoryState().isRefreshing() ? "yes" : "no") + ", tab reads asked "
               + std::to_string(state->genericTabInventoryValues().accessibilityRefreshRequests - requestsAtStop) + ", skipped as settled "
               + std::to_string(state->genericTabInventoryValues().settledAccessibilityReadsSkipped - skipsAtStop) + ", panel "
               + (shown.isShown() ? "shown" : "hidden") + ", refresh ticks run " + std::to_string(state->refreshLoopValues().ticksRun - ticksAtStop)
               + ", resting until tick " + std::to_string(state->refreshLoopValues().restsUntilTick) + " (now "
               + std::to_string(state->refreshLoopValues().refreshTick) + "), a drag "
               + (state->seams().panel && state->seams().panel->isAnyDragActive() ? "active" : "none");
    };
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || (stale() && !atspi->applicationSilences(pid)); }))
        << "the stopped browser's read was never found unanswered: " << connectionState() << "; " << describe();
    EXPECT_TRUE(stale()) << "rows read while stopped: " << describe();
    // Its rows say so: drawn as last read, in the secondary colour, their tips saying why.
    const auto rowsDrawnStale = [&](bool wanted) {
        const QList<BrowserTabRow*> shown = rows();
        return !shown.isEmpty()
            && std::all_of(shown.cbegin(), shown.cend(), [wanted](const BrowserTabRow* r) { return r->drawn().isStale == wanted; });
    };
    EXPECT_TRUE(runAlongTheWall([&] { return rowsDrawnStale(true); }, 30000)) << "the stopped browser's rows look live";
    // About ten seconds stopped, the panel refreshing all along.
    QElapsedTimer stopped;
    stopped.start();
    runAlongTheWall([&] { return !rowsStay() || stopped.elapsed() > 10000; }, 60000);
    EXPECT_EQ(seen, pageTitles) << "the stopped browser's rows left the panel";

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    stoppedPid = 0;
    EXPECT_TRUE(runAlongTheWall([&] { return !rowsStay() || (!stale() && atspi->applicationSilences(pid).has_value()); }))
        << "the browser was never read again: " << describe();
    EXPECT_TRUE(runAlongTheWall([&] { return rowsDrawnStale(false); }, 30000)) << "the answering browser's rows stay marked";
    EXPECT_EQ(seen, pageTitles);
    // Reads after the continue compare with the one before the stop: nothing was closed.
    runAlongTheWall([&] { return !rowsStay() || stopped.elapsed() > 16000; }, 60000);
    EXPECT_EQ(seen, pageTitles);
    QStringList recorded;
    for (const BrowserClosedTabStore::Entry& entry : closed->entries())
        recorded << entry.title + QStringLiteral(" <") + entry.url + u'>';
    EXPECT_TRUE(recorded.isEmpty()) << "recorded as closed: " << recorded.join(QStringLiteral(", ")).toStdString();
}

// A browser that stalls (stopped a moment, as a busy or swapping browser is) as a background row's
// close is clicked: that one click closes the row's tab once the browser runs again, and no other,
// and the tab selected before stays selected.
TEST_P(BrowserTabsStartup, ACloseClickedWhileTheBrowserStallsClosesItsTabOnceItRunsAgain)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !browserSelected().isEmpty(); })) << describe();
    // A complete read of the browser is known first (its process settled).
    BrowserClosedTabStore* closedTabs = BrowserClosedTabStore::shared();
    ASSERT_NE(closedTabs, nullptr);
    ASSERT_TRUE(runUntil([&] { return closedTabs->comparesBrowser(GetParam().entryId); })) << describe();
    const QString selected = browserSelected();
    const QString target = backgroundTitle(selected);
    ASSERT_FALSE(target.isEmpty());
    QStringList left = pageTitles;
    left.removeOne(target);
    const qint32 pid = app()->pid;
    ASSERT_TRUE(clickCloseWithTheBrowserStopped(target));
    QElapsedTimer stopped;
    stopped.start();
    runAlongTheWall([&] { return stopped.elapsed() >= 1500; }, 10000);
    ASSERT_EQ(::kill(pid, SIGCONT), 0) << std::strerror(errno);
    stoppedPid = 0;
    const auto note = [&] {
        const BrowserTabRow* targetRow = row(target);
        return targetRow ? targetRow->drawn().note.value_or(QString()).toStdString() : std::string("no row");
    };
    EXPECT_TRUE(runAlongTheWall([&] { return browserTitles() == left; }, 30000))
        << "the tab did not close, or another did; the row's note '" << note() << "'; " << describe();
    EXPECT_TRUE(runUntil([&] { return names(browserSelected(), selected.section(QStringLiteral(" - "), 0, 0)); }, 30000))
        << "the tab selected before, " << selected.toStdString() << ", is not selected: " << describe();
    EXPECT_TRUE(runUntil([&] { return rowTitles() == left; })) << describe();
}

// A browser stopped for longer than the close waits for its answer: nothing is sent to it, and
// the row says why the tab was not closed while the browser stays stopped; once it runs again the
// tab is still open, its row still listed.
TEST_P(BrowserTabsStartup, ACloseTheBrowserLeavesUnansweredSaysSoNextToItsRow)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !browserSelected().isEmpty(); })) << describe();
    const QString selected = browserSelected();
    const QString target = backgroundTitle(selected);
    ASSERT_FALSE(target.isEmpty());
    const qint32 pid = app()->pid;
    ASSERT_TRUE(clickCloseWithTheBrowserStopped(target));
    const QString unanswered = QStringLiteral("The browser didn't answer in time, so this tab wasn't closed");
    const auto note = [&] {
        const BrowserTabRow* targetRow = row(target);
        return targetRow ? targetRow->drawn().note.value_or(QString()) : QString();
    };
    EXPECT_TRUE(runAlongTheWall([&] { return note() == unanswered; }, 120000))
        << "the row's note '" << note().toStdString() << "'; " << describe();
    ASSERT_EQ(::kill(pid, SIGCONT), 0) << std::strerror(errno);
    stoppedPid = 0;
    EXPECT_TRUE(runAlongTheWall([&] { return browserTitles() == pageTitles; }, 30000)) << "a tab closed: " << describe();
    EXPECT_TRUE(runUntil([&] { return rowTitles() == pageTitles; })) << describe();
}

// A background tab's row clicked while the browser stalls (stopped a moment, as a busy or
// swapping browser is): the tab comes to the front once the browser runs again, and no alert
// says the click failed.
TEST_P(BrowserTabsStartup, ARowClickedWhileTheBrowserStallsSelectsItsTabWithNoAlert)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !browserSelected().isEmpty(); })) << describe();
    const QString selected = browserSelected();
    const QString target = backgroundTitle(selected);
    ASSERT_FALSE(target.isEmpty());
    const qint32 pid = app()->pid;
    const int beepsBefore = beeps;
    // The pointer on the row, the browser stopped, the row clicked (a row made again meanwhile is
    // found again and clicked once).
    bool clicked = false;
    for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
        BrowserTabRow* targetRow = nullptr;
        ASSERT_TRUE(runUntil([&] { return (targetRow = row(target)) != nullptr; })) << describe();
        QPointer<BrowserTabRow> aimed = targetRow;
        ASSERT_TRUE(revealPanel());
        if (!aimed || !hand->moveOnto(*aimed, [this] { step(); }))
            continue;
        if (stoppedPid == 0) {
            ASSERT_EQ(::kill(pid, SIGSTOP), 0) << std::strerror(errno);
            stoppedPid = pid;
        }
        clicked = aimed && clickByHand(aimed);
    }
    ASSERT_TRUE(clicked) << "the row was never clicked: " << describe();
    QElapsedTimer stopped;
    stopped.start();
    runAlongTheWall([&] { return stopped.elapsed() >= 1500; }, 10000);
    ASSERT_EQ(::kill(pid, SIGCONT), 0) << std::strerror(errno);
    stoppedPid = 0;
    EXPECT_TRUE(runAlongTheWall([&] { return names(browserSelected(), target); }, 30000))
        << "the clicked tab did not come to the front: " << describe();
    // The selection's own answer comes within its waits; a few seconds more let a late alert come.
    QElapsedTimer after;
    after.start();
    runAlongTheWall([&] { return after.elapsed() >= 5000; }, 20000);
    EXPECT_EQ(beeps, beepsBefore) << "an alert sounded for a click that selected its tab: " << describe();
    EXPECT_TRUE(runUntil([&] { return activeRowTitle() == target; })) << describe();
}

INSTANTIATE_TEST_SUITE_P(Debian, BrowserTabsStartup, ::testing::ValuesIn(browserCases()),
                         [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });
