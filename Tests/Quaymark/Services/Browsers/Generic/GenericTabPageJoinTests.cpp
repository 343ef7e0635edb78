// Which page of a browser window's tree is which tab's: the window's shown page is its selected
// tab's; another tab takes the one page its own name names, never a page of a name two tabs share
// unless each of them has a page of that name and all have one address.
#include "Services/Browsers/Generic/GenericTabPageJoin.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using JoinPage = GenericTabPageJoin::Page;

namespace {

QList<GenericTabInfo> pageJoinStrip(const QStringList& names, int selected)
{
    QList<GenericTabInfo> tabs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        GenericTabInfo tab;
        tab.index = int(i);
        tab.title = names[i];
        tab.isSelected = i == selected;
        tab.id = GenericTabInfo::makeID(100, 7, tab.index, tab.title);
        tabs.append(tab);
    }
    return tabs;
}

// Addresses by strip index, "" where a tab has none.
QStringList pageJoinAddresses(const QList<GenericTabInfo>& tabs, const QList<JoinPage>& pages)
{
    const QHash<int, QString> found = GenericTabPageJoin::addresses(tabs, pages);
    QStringList list;
    for (const GenericTabInfo& tab : tabs)
        list << found.value(tab.index);
    return list;
}

const QString pageJoinLongTitle = QString(500, u'x').replace(0, 9, QStringLiteral("Long page"));

} // namespace

TEST(GenericTabPageJoin, EachTabTakesItsOwnPage)
{
    const struct {
        const char* name;
        QStringList tabs;
        int selected;
        QList<JoinPage> pages;
        QStringList expected;
    } cases[] = {
        {"every tab its page (Firefox)", {"A", "B", "C"}, 1,
         {{"A", "http://a/", false}, {"B", "http://b/", true}, {"C", "http://c/", false}},
         {"http://a/", "http://b/", "http://c/"}},
        {"two alike titles: the selected one takes the shown page, the other its own", {"Same", "Same"}, 1,
         {{"Same", "http://one/", false}, {"Same", "http://two/", true}},
         {"", "http://two/"}},
        {"two alike titles, nothing tells the shown page: neither is guessed", {"Same", "Same"}, 1,
         {{"Same", "http://one/", std::nullopt}, {"Same", "http://two/", std::nullopt}},
         {"", ""}},
        {"the only page of the tree is the selected tab's (Chromium), not an alike background tab's", {"Same", "Same", "B"}, 0,
         {{"Same", "http://one/", std::nullopt}},
         {"http://one/", "", ""}},
        {"a title that changed between the reads of tab and page: the shown page still", {"Clock 12:00:01", "B"}, 0,
         {{"Clock 12:00:02", "http://clock/", true}, {"B", "http://b/", false}},
         {"http://clock/", "http://b/"}},
        {"a tab's name cut near 255 characters: the page whose title it starts", {pageJoinLongTitle.left(255), "B"}, 1,
         {{pageJoinLongTitle, "http://long/", false}, {"B", "http://b/", true}},
         {"http://long/", "http://b/"}},
        {"a short name is no cut name", {"Long", "B", "C"}, 1, {{"Long page", "http://long/", false}, {"B", "http://b/", true}},
         {"", "http://b/", ""}},
        {"the browser's state after the name", {"Harbour - Memory usage - 22.8 MB", "B"}, 1,
         {{"Harbour", "http://harbour/", false}, {"B", "http://b/", true}},
         {"http://harbour/", "http://b/"}},
        {"a tab and its duplicate, a page of one address for each: both take it", {"A", "Same", "Same"}, 2,
         {{"A", "http://a/", false}, {"Same", "http://one/", false}, {"Same", "http://one/", true}},
         {"http://a/", "http://one/", "http://one/"}},
        {"a tab and its duplicate, nothing tells the shown page: both still take the one address", {"Same", "Same", "B"}, 0,
         {{"Same", "http://one/", std::nullopt}, {"Same", "http://one/", std::nullopt}, {"B", "http://b/", std::nullopt}},
         {"http://one/", "http://one/", "http://b/"}},
        {"two alike tabs and one page of their name (a tab not loaded): neither takes it", {"Same", "Same", "B"}, 2,
         {{"Same", "http://one/", false}, {"B", "http://b/", true}},
         {"", "", "http://b/"}},
        {"a name naming two addresses gets none", {"A", "B"}, 1,
         {{"A", "http://a/1", false}, {"A", "http://a/2", false}, {"B", "http://b/", true}},
         {"", "http://b/"}},
        {"a background tab never takes the selected tab's page", {"A", "A2"}, 1,
         {{"A", "http://shown/", true}}, {"", "http://shown/"}},
        {"no pages", {"A", "B"}, 0, {}, {"", ""}},
        {"a page for every tab: the one tab its name joined to none takes the one page left (a background title ticking)",
         {"A", "Tick 8", "C"}, 0,
         {{"A", "http://a/", true}, {"Tick 7", "http://tick/", false}, {"C", "http://c/", false}},
         {"http://a/", "http://tick/", "http://c/"}},
        {"two tabs left over: neither is guessed", {"A", "Tick 8", "Tock 3"}, 0,
         {{"A", "http://a/", true}, {"Tick 7", "http://tick/", false}, {"Tock 2", "http://tock/", false}},
         {"http://a/", "", ""}},
        {"fewer pages than tabs: the page left over may be another's", {"A", "Tick 8", "C"}, 0,
         {{"A", "http://a/", true}, {"Tick 7", "http://tick/", false}},
         {"http://a/", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageJoinAddresses(pageJoinStrip(c.tabs, c.selected), c.pages), c.expected) << c.name;
}

TEST(GenericTabPageJoin, ANameNamesItsPageOrTheStartOfALongOne)
{
    EXPECT_TRUE(GenericTabPageJoin::names(QStringLiteral("Tide Tables"), QStringLiteral("Tide Tables")));
    EXPECT_TRUE(GenericTabPageJoin::names(pageJoinLongTitle.left(254) + QChar(0x2026), pageJoinLongTitle));
    EXPECT_FALSE(GenericTabPageJoin::names(pageJoinLongTitle.left(100), pageJoinLongTitle));
    EXPECT_FALSE(GenericTabPageJoin::names(QStringLiteral("Tide"), QStringLiteral("Tide Tables")));
    EXPECT_FALSE(GenericTabPageJoin::names(QString(), QStringLiteral("Tide")));
}
