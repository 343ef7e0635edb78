#include "GenericTabIconFixtures.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::generic_tab_icon_fixtures;

namespace generic_tab_title_matching_tests {

using R = GenericTabHistoryRecord;

struct TitleMatchCase {
    const char* name;
    QString title;
    QList<R> records;
    std::optional<QString> expected;
};

} // namespace generic_tab_title_matching_tests

using namespace generic_tab_title_matching_tests;

TEST(GenericTabTitleMatching, BestGuessScoresEqualExtendedCutOffAndSameSiteTitles)
{
    const QString mail = QStringLiteral("https://mail.example.com/inbox");
    const std::vector<TitleMatchCase> cases{
        {"same site suffix beats an unrelated title",
         "Inbox (3) - Example Mail",
         {{"Example Mail Help", "https://help.example.com/"}, {"Inbox (5) - Example Mail", mail}},
         mail},
        {"an equal title beats the same site suffix",
         "Inbox (3) - Example Mail",
         {{"Inbox (5) - Example Mail", mail}, {"Inbox (3) - Example Mail", "https://mail.example.com/u/3"}},
         "https://mail.example.com/u/3"},
        {"the longest recorded title that the tab's title extends",
         "Docs - Planning Q3 draft",
         {{"Docs", "https://a.example/1"}, {"Docs - Planning", "https://a.example/2"}, {"Docs - Plan", "https://a.example/3"}},
         "https://a.example/2"},
        {"a cut-off tab title matches the full recorded one",
         "Release notes for",
         {{"Release notes for version 2", "https://r.example/2"}},
         "https://r.example/2"},
        {"a three-character title never matches by the cut-off rule",
         "Rel",
         {{"Release notes", "https://r.example/"}},
         std::nullopt},
        {"a one-character title matches nothing",
         "R",
         {{"R", "https://r.example/"}},
         std::nullopt},
        {"letter case and accents are ignored",
         QString::fromUtf8("\u00c9COLE Primaire"),
         {{QString::fromUtf8("\u00e9cole primaire"), "https://ecole.example/"}},
         "https://ecole.example/"},
        {"records without address or with a short title are skipped",
         "Weather",
         {{"Weather", ""}, {"W", "https://w.example/"}, {"Weather", "https://weather.example/"}},
         "https://weather.example/"},
        {"equal scores: the earliest record wins",
         "Maps",
         {{"Maps", "https://first.example/"}, {"Maps", "https://second.example/"}},
         "https://first.example/"},
        {"no rule applies",
         "Completely different",
         {{"Something else", "https://x.example/"}},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericTabIconService::bestURL(c.title, c.records), c.expected) << c.name;
}

TEST(GenericTabTitleMatching, SiteTitleSuffixIsTheShortestLongEnoughTail)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"inbox - example mail", QStringLiteral("example mail")},
        {"a page | the site - abc", QStringLiteral("the site - abc")}, // "abc" is too short
        {"a page | the site - shop", QStringLiteral("shop")},          // the shortest tail
        {QString::fromUtf8("story \u2014 daily news | abc"), QStringLiteral("daily news | abc")},
        {QString::fromUtf8("\u6587\u6863\uff5cexample docs"), QStringLiteral("example docs")},
        {"photo_of_the_day at gallery", QStringLiteral("gallery")},
        {"no separator here", std::nullopt},
        {"short - abc", std::nullopt},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(GenericTabIconService::siteTitleSuffix(title), expected) << title.toStdString();
}

TEST(GenericTabTitleMatching, UnambiguousMatchNeedsOneSite)
{
    const std::vector<TitleMatchCase> cases{
        {"one address", "Quarterly report", {{"Quarterly report", "https://docs.example/q"}}, "https://docs.example/q"},
        {"two addresses on one host: the first record",
         "Quarterly report",
         {{"Other", "https://other.example/"},
          {"Quarterly report", "https://docs.example/q?v=2"},
          {"Quarterly report", "https://docs.example/q?v=1"}},
         "https://docs.example/q?v=2"},
        {"two hosts: nothing",
         "Quarterly report",
         {{"Quarterly report", "https://docs.example/q"}, {"Quarterly report", "https://mirror.example/q"}},
         std::nullopt},
        {"addresses without a host: nothing",
         "Notes",
         {{"Notes", "about:notes"}, {"Notes", "about:notes2"}},
         std::nullopt},
        {"case and accents ignored",
         QString::fromUtf8("CAF\u00c9 MENU"),
         {{QString::fromUtf8("caf\u00e9 menu"), "https://cafe.example/"}},
         "https://cafe.example/"},
        {"a memory-usage note on the tab title is ignored",
         "Inbox - Memory usage - 120 MB",
         {{"Inbox", "https://mail.example/"}},
         "https://mail.example/"},
        {"an ellipsis after at least 12 characters matches titles beginning with them",
         QString::fromUtf8("Annual budget pl\u2026"),
         {{"Annual budget planning 2027", "https://fin.example/2027"}, {"Annual budget", "https://fin.example/short"}},
         "https://fin.example/2027"},
        {"three full stops count as an ellipsis",
         "Annual budget pl...",
         {{"Annual budget planning 2027", "https://fin.example/2027"}},
         "https://fin.example/2027"},
        {"fewer than 12 characters before the ellipsis: nothing",
         QString::fromUtf8("Annual budg\u2026"),
         {{"Annual budget planning 2027", "https://fin.example/2027"}},
         std::nullopt},
        {"a near title is no match",
         "Quarterly report (draft)",
         {{"Quarterly report", "https://docs.example/q"}},
         std::nullopt},
        {"an empty title matches nothing", "   ", {{"", "https://x.example/"}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericTabIconService::unambiguousURL(c.title, c.records), c.expected) << c.name;
}

namespace generic_tab_title_matching_tests {

class TitleLookupTest : public IconServiceFixture {
protected:
    QString profile() const { return inRoot(QStringLiteral("Example Browser/Default")); }
    void writeProfile(const QList<HistoryVisit>& visits, const QList<ChromiumIcon>& icons)
    {
        QDir(profile()).removeRecursively();
        writeHistory(QDir(profile()).filePath("History"), BrowserProfileDatabaseWriter::Layout::ChromiumHistory, visits);
        writeChromiumFavicons(QDir(profile()).filePath("Favicons"), icons);
    }
};

} // namespace generic_tab_title_matching_tests

TEST_F(TitleLookupTest, TitlesGetTheIconOfTheirHistoryPage)
{
    writeProfile({{"Quarterly report", "https://docs.example/q", 20}, {"Weather today", "https://weather.example/", 10}},
                 {{1, "https://docs.example/favicon.ico", {"https://docs.example/q"}, {{16, 0, "docs-icon"}}}});
    auto icons = service();
    const auto found = icons.iconDataByTitle({"Quarterly report", "", "Quarterly report", "Unknown page"}, chromiumContext(),
                                             {}, false);
    EXPECT_EQ(found.value("Quarterly report"), QByteArray("docs-icon"));
    EXPECT_EQ(found.value("Unknown page"), QByteArray("fallback"));
    EXPECT_EQ(found.size(), 2);
    EXPECT_TRUE(leftoverCopies().isEmpty());
    EXPECT_TRUE(icons.iconDataByTitle({"", ""}, chromiumContext(), {}, false).isEmpty());
}

TEST_F(TitleLookupTest, AdditionalRecordsComeAfterTheHistory)
{
    writeProfile({{"Shared title", "https://history.example/", 1}},
                 {{1, "", {"https://history.example/"}, {{16, 0, "history"}}},
                  {2, "", {"https://extra.example/"}, {{16, 0, "extra"}}}});
    auto icons = service();
    // Equal scores: the history record comes first and wins.
    EXPECT_EQ(icons.iconDataByTitle({"Shared title"}, chromiumContext(), {{"Shared title", "https://extra.example/"}}, false)
                  .value("Shared title"),
              QByteArray("history"));
    // A title only the caller's records know.
    EXPECT_EQ(icons.iconDataByTitle({"Only extra"}, chromiumContext(), {{"Only extra", "https://extra.example/"}}, false)
                  .value("Only extra"),
              QByteArray("extra"));
}

TEST_F(TitleLookupTest, FallbackIsRetriedAfterItsTimeAndFindsANewHistoryPage)
{
    writeProfile({}, {{1, "", {"https://new.example/"}, {{16, 0, "new-icon"}}}});
    auto icons = service();
    EXPECT_EQ(icons.iconDataByTitle({"New page"}, chromiumContext(), {}, true).value("New page"), QByteArray("fallback"));
    writeProfile({{"New page", "https://new.example/", 5}}, {{1, "", {"https://new.example/"}, {{16, 0, "new-icon"}}}});
    clock.advance(seconds(11.9));
    EXPECT_EQ(icons.iconDataByTitle({"New page"}, chromiumContext(), {}, true).value("New page"), QByteArray("fallback"));
    clock.advance(seconds(0.1));
    EXPECT_EQ(icons.iconDataByTitle({"New page"}, chromiumContext(), {}, true).value("New page"), QByteArray("new-icon"));
}

TEST_F(TitleLookupTest, RecentAndTabTitlesAreCachedApart)
{
    // Two sites carry the title: a tab's best guess finds one, a recent-activity title none.
    writeProfile({{"Status", "https://one.example/", 2}, {"Status", "https://two.example/", 1}},
                 {{1, "", {"https://one.example/"}, {{16, 0, "one"}}}, {2, "", {"https://two.example/"}, {{16, 0, "two"}}}});
    auto icons = service();
    EXPECT_EQ(icons.iconDataByTitle({"Status"}, chromiumContext(), {}, false).value("Status"), QByteArray("one"));
    EXPECT_EQ(icons.iconDataByTitle({"Status"}, chromiumContext(), {}, true).value("Status"), QByteArray("fallback"));
    EXPECT_EQ(icons.iconDataByTitle({"Status"}, chromiumContext(), {}, false).value("Status"), QByteArray("one"));
    // The cached recent answer is the fallback image: not offered.
    EXPECT_TRUE(icons.cachedRecentIcons({"Status"}, chromiumContext()).isEmpty());
}

TEST_F(TitleLookupTest, CachedRecentIconsReadOnlyTheCache)
{
    writeProfile({{"Quarterly report", "https://docs.example/q", 1}}, {{1, "", {"https://docs.example/q"}, {{16, 0, "docs"}}}});
    auto icons = service();
    EXPECT_TRUE(icons.cachedRecentIcons({"Quarterly report"}, chromiumContext()).isEmpty()); // nothing searched
    ASSERT_EQ(icons.iconDataByTitle({"Quarterly report"}, chromiumContext(), {}, true).value("Quarterly report"), "docs");
    QDir(profile()).removeRecursively();
    EXPECT_EQ(icons.cachedRecentIcons({"Quarterly report", ""}, chromiumContext()),
              (QHash<QString, QByteArray>{{"Quarterly report", "docs"}}));
    // A tab lookup of the same title is a different entry.
    EXPECT_TRUE(icons.cachedRecentIcons({"Other"}, chromiumContext()).isEmpty());
}

TEST_F(TitleLookupTest, SafariBestGuessesAreFetchedRemotelyButRecentTitlesNever)
{
    QList<QStringList> asked;
    GenericTabIconService::Options o = options();
    o.networkAccessAllowed = [] { return true; };
    o.remoteLookup = [&](const QStringList& urls, bool) {
        asked << urls;
        QHash<QString, QByteArray> found;
        for (const QString& url : urls)
            found.insert(url, "remote:" + url.toUtf8());
        return found;
    };
    GenericTabIconService icons(o);
    GenericTabIconContext safari = chromiumContext({"Safari"});
    safari.bundleIdentifier = QStringLiteral("com.apple.Safari");
    const QList<R> records{{"Photography tips", "https://photo.example/tips"}};

    EXPECT_EQ(icons.iconDataByTitle({"Photography tips"}, safari, records, false).value("Photography tips"),
              QByteArray("remote:https://photo.example/tips"));
    EXPECT_EQ(asked, (QList<QStringList>{{"https://photo.example/tips"}}));
    EXPECT_EQ(icons.iconDataByTitle({"Photography tips"}, safari, records, true).value("Photography tips"),
              QByteArray("fallback"));
    safari.isPrivate = true;
    safari.cacheID = QStringLiteral("private");
    EXPECT_EQ(icons.iconDataByTitle({"Photography tips"}, safari, records, false).value("Photography tips"),
              QByteArray("fallback"));
    EXPECT_EQ(asked.size(), 1);
}
