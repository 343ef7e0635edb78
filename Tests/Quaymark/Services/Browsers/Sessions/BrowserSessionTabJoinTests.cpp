// Tab rows read through accessibility paired with the session file's windows.
#include "Services/Browsers/Sessions/BrowserSessionTabJoin.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace session_join_test {

// Rows of titles; the one marked "*" is selected. Strip indexes count from 0.
QList<GenericTabInfo> rows(const QStringList& titles)
{
    QList<GenericTabInfo> list;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        GenericTabInfo tab;
        tab.index = int(i);
        tab.isSelected = titles[i].startsWith(u'*');
        tab.title = tab.isSelected ? titles[i].mid(1) : titles[i];
        list << tab;
    }
    return list;
}

// A session window of "title=address" pairs; selected counts from 0.
BrowserSessionWindow window(const QStringList& tabs, int selected = -1)
{
    BrowserSessionWindow w;
    for (const QString& tab : tabs) {
        const auto parts = tab.split(u'=');
        w.tabs.append({parts.value(1), parts.value(0), false, std::nullopt});
    }
    w.selectedTabIndex = selected;
    return w;
}

// The paired addresses by strip index, "-" where none.
QStringList paired(const QList<GenericTabInfo>& list, const QHash<int, BrowserSessionTab>& result)
{
    QStringList out;
    for (const auto& row : list)
        out << (result.contains(row.index) ? result[row.index].url : QStringLiteral("-"));
    return out;
}

TEST(BrowserSessionTabJoin, PairsTheRowsWithTheWindowThatIsTheirs)
{
    struct Case {
        const char* name;
        QStringList rows;
        QList<BrowserSessionWindow> windows;
        std::optional<QString> selectedURL;
        QStringList expected;
    };
    const QList<Case> cases{
        {"titles in order, tab by tab", {"Alpha", "*Beta", "Gamma"},
         {window({"Other=o", "Else=e"}), window({"Alpha=a", "Beta=b", "Gamma=g"})}, std::nullopt, {"a", "b", "g"}},
        // Chromium keeps many pages without titles: as many tabs and the same selected one.
        {"untitled tabs by place and selection", {"Alpha", "*Beta"}, {window({"=a", "=b"}, 1)}, std::nullopt, {"a", "b"}},
        {"untitled tabs with another selection", {"Alpha", "*Beta"}, {window({"=a", "=b"}, 0)}, std::nullopt, {"-", "-"}},
        {"the selected tab's address picks the window", {"Alpha", "*Beta"},
         {window({"=x", "=y"}, 1), window({"=a", "=b"}, 1)}, QStringLiteral("b"), {"a", "b"}},
        {"two windows alike are not told apart", {"Alpha", "*Beta"}, {window({"=x", "=y"}, 1), window({"=a", "=b"}, 1)},
         std::nullopt, {"-", "-"}},
        // A tab opened since the file was written: the others still pair by title.
        {"one tab more than the file", {"Alpha", "New", "*Beta"}, {window({"Alpha=a", "Beta=b"})}, std::nullopt, {"a", "-", "b"}},
        {"a title that disagrees at the same place", {"Alpha", "*Moved"}, {window({"Alpha=a", "Beta=b"})}, std::nullopt,
         {"a", "-"}},
        {"a state the browser adds to the tab's name", {"Alpha - Audio playing", "*Beta"}, {window({"Alpha=a", "Beta=b"})},
         std::nullopt, {"a", "b"}},
        {"nothing in common", {"Alpha", "*Beta"}, {window({"One=1", "Two=2", "Three=3"})}, std::nullopt, {"-", "-"}},
        {"no session windows", {"Alpha"}, {}, std::nullopt, {"-"}},
    };
    for (const Case& c : cases) {
        const auto list = rows(c.rows);
        EXPECT_EQ(paired(list, BrowserSessionTabJoin::pair(list, c.windows, c.selectedURL)), c.expected) << c.name;
    }
}

TEST(BrowserSessionTabJoin, KeysByStripIndexWhenRowsSkipUntitledTabs)
{
    // The reader leaves out a tab without a title: the rows' indexes are 0 and 2.
    auto list = rows({"Alpha", "Gamma"});
    list[1].index = 2;
    const auto result = BrowserSessionTabJoin::pair(list, {window({"Alpha=a", "Blank=", "Gamma=g"})}, std::nullopt);
    EXPECT_EQ(result.value(0).url, QStringLiteral("a"));
    EXPECT_EQ(result.value(2).url, QStringLiteral("g"));
    EXPECT_FALSE(result.contains(1));
}

} // namespace session_join_test
