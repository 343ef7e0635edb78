// Three tabs of one title in a real browser: each keeps its own picture through a close of the
// middle one and a move, and Recently Closed records the tab that closed.
#include "BrowserTabsStartup.hpp"

#include <X11/keysym.h>

using namespace browser_tabs_startup;

namespace {

// The colours of the two pages that share the first page's title, after its own.
const QColor secondAlikeColour = pageColours[3];
const QColor thirdAlikeColour(150, 60, 180);

} // namespace

TEST_P(BrowserTabsStartup, ThreeTabsOfOneTitleKeepTheirPicturesThroughACloseOfTheMiddleOneAndAMove)
{
    ASSERT_TRUE(runUntil([&] { return rowTitles() == pageTitles && !activeRowTitle().isEmpty(); })) << describe();
    const QString alike = pageTitles[0];
    quaymark::testing::LocalHttpServer::Response third;
    third.body = QStringLiteral("<!doctype html><html><head><title>%1</title></head><body style=\"background: %2\"><h1>%1</h1>"
                                "<p>Page three of the title.</p></body></html>")
                     .arg(alike, thirdAlikeColour.name())
                     .toUtf8();
    third.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    server.route(port, "/harbour-third", third);
    const QString thirdURL = quaymark::testing::LocalHttpServer::origin(port) + QStringLiteral("harbour-third");
    const auto open = [&](const QString& url) {
        QProcess opener;
        startOpening(opener, url);
        ASSERT_TRUE(opener.waitForStarted(30000));
        opener.waitForFinished(30000);
    };
    const auto alikeRows = [&] { return int(rowTitles().count(alike)); };
    open(sameTitleURL);
    ASSERT_TRUE(runUntil([&] { return alikeRows() == 2; })) << describe();
    open(thirdURL);
    ASSERT_TRUE(runUntil([&] { return alikeRows() == 3 && browserTitles().count(alike) == 3; })) << describe();
    // The browser puts a page opened from outside at the strip's end: the alike tabs stand in the
    // order their pages were opened.
    ASSERT_EQ(browserTitles(), (QStringList{alike, pageTitles[1], pageTitles[2], alike, alike})) << describe();
    QList<QColor> alikeColours{pageColours[0], secondAlikeColour, thirdAlikeColour};
    const QStringList alikeURLs{urls[0], sameTitleURL, thirdURL};
    const auto otherTitle = std::find_if(pageTitles.cbegin(), pageTitles.cend(), [&](const QString& t) { return t != alike; });
    const auto pageOfRow = [&](int occurrence) { return alikeColours.value(occurrence); };
    // What a failure says: the page a card showed last, and the place of the tab the browser has in front.
    QString lastSeen;
    QImage lastPicture;
    const auto cardShows = [&](int occurrence, const QColor& colour) {
        for (int look = 0; look < 3; ++look) {
            hover(*otherTitle);
            BrowserTabPreviewSessionModel* session = hover(alike, occurrence);
            if (session && runAlongTheWall([&] { return showsPage(session->image(), colour); }, 15000))
                return true;
            QString page = QStringLiteral("none");
            if (session && !session->image().isNull()) {
                const QImage image = session->image();
                lastPicture = image;
                page = image.pixelColor(image.width() / 2, image.height() * 3 / 4).name();
            }
            const auto tabs = browserTabs();
            const auto front = std::find_if(tabs.cbegin(), tabs.cend(), [](const auto& t) { return t.selected; });
            lastSeen = QStringLiteral("card of alike row %1 showed %2 (wanted %3), the browser's tab %4 in front")
                           .arg(occurrence).arg(page, colour.name()).arg(front == tabs.cend() ? -1 : int(front - tabs.cbegin()));
        }
        return false;
    };
    for (int occurrence = 0; occurrence < 3; ++occurrence) {
        const QColor colour = pageOfRow(occurrence);
        bool taken = false;
        for (int click = 0; click < 3 && !taken; ++click) {
            BrowserTabRow* tabRow = nullptr;
            ASSERT_TRUE(runUntil([&] { return (tabRow = row(alike, occurrence)) != nullptr; })) << describe();
            clickByHand(tabRow);
            runUntil([&] { return row(alike, occurrence) && row(alike, occurrence)->isActiveTab(); }, 30000);
            taken = cardShows(occurrence, colour);
        }
        ASSERT_TRUE(taken) << "alike tab " << occurrence << " never showed its page: " << lastSeen.toStdString() << "; " << describe()
                           << keptPictures("alike", {{"card", lastPicture}}) << "\n" << recorderLog();
    }
    const auto eachAlikeShowsItsOwn = [&](const char* after, int count) {
        for (int occurrence = 0; occurrence < count; ++occurrence) {
            EXPECT_TRUE(cardShows(occurrence, pageOfRow(occurrence)))
                << after << ": alike tab " << occurrence << " does not show its own page: " << lastSeen.toStdString() << "; " << describe()
                << keptPictures("alike after", {{"card", lastPicture}}) << "\n" << recorderLog();
        }
    };

    // The middle one closed through its row's close button.
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    const auto closedNow = [&] { return browserTitles().count(alike) == 2; };
    // Each alike row knows its own tab's address before any close, a background tab's too.
    EXPECT_TRUE(runUntil([&] {
        for (int occurrence = 0; occurrence < 3; ++occurrence) {
            const BrowserTabRow* alikeRow = row(alike, occurrence);
            if (!alikeRow || !alikeRow->genericIdentity() || alikeRow->genericIdentity()->tab.url != alikeURLs[occurrence])
                return false;
        }
        return true;
    }, 30000)) << "the alike rows do not know their own addresses: " << describe();
    // The pointer on the row shows its close button, which it then clicks.
    for (int click = 0; click < 3 && !closedNow(); ++click) {
        const auto shown = hoveredCloseButton(alike, 1);
        ASSERT_TRUE(shown.has_value()) << shown.error();
        const QPointer<QAbstractButton> close = *shown;
        if (!close)
            continue;
        clickByHand(close);
        runUntil(closedNow, 30000);
    }
    ASSERT_TRUE(closedNow()) << "the middle alike tab did not close: " << describe();
    alikeColours.removeAt(1);
    ASSERT_TRUE(runUntil([&] { return alikeRows() == 2; })) << describe();
    // Recently Closed holds the middle page, and never one still open.
    EXPECT_TRUE(runUntil([&] {
        const auto entries = closed->entries();
        return std::any_of(entries.cbegin(), entries.cend(), [&](const BrowserClosedTabStore::Entry& e) { return e.url == alikeURLs[1]; });
    })) << "the closed tab is not in Recently Closed: " << describe() << "; Recently Closed [" << [&] {
        QStringList listed;
        for (const BrowserClosedTabStore::Entry& entry : closed->entries())
            listed << entry.title + QStringLiteral(" <") + entry.url + u'>';
        return listed.join(QStringLiteral(", ")).toStdString();
    }() << "]; rows' addresses " << addresses().toStdString() << "\n" << recorderLog(BrowserClosedTabStore::logCategory);
    for (const BrowserClosedTabStore::Entry& entry : closed->entries()) {
        EXPECT_TRUE(entry.url != alikeURLs[0] && entry.url != alikeURLs[2]) << "a tab still open is recorded closed: " << entry.url.toStdString();
    }
    eachAlikeShowsItsOwn("after the middle one closed", 2);

    // A move: the last alike tab, in front, taken a place back along the strip by the browser's keys.
    BrowserTabRow* last = nullptr;
    ASSERT_TRUE(runUntil([&] { return (last = row(alike, 1)) != nullptr; })) << describe();
    clickByHand(last);
    ASSERT_TRUE(runUntil([&] { return row(alike, 1) && row(alike, 1)->isActiveTab(); }, 30000)) << describe();
    const QStringList beforeMove = browserTitles();
    ASSERT_TRUE(typeToBrowser(XK_Prior, {XK_Control_L, XK_Shift_L})) << "the browser's window never took the keyboard";
    ASSERT_TRUE(revealPanel()) << "the panel did not come out again";
    ASSERT_TRUE(runUntil([&] { return browserTitles() != beforeMove; })) << "the browser did not move its tab";
    ASSERT_TRUE(runUntil([&] { return rowTitles() == browserTitles(); })) << describe();
    eachAlikeShowsItsOwn("after the move", 2);
}
