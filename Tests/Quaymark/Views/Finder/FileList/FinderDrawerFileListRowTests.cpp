// The file table's rows from the drawer's items and sections, and the row questions on them.
#include "Views/Finder/FileList/FinderDrawerFileListRow.hpp"

#include "Quaymark/Views/Finder/FinderDrawerTestCaseName.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

FinderDrawerFileItem rowItem(const QString& name, bool directory = false)
{
    FinderDrawerFileItem item;
    item.id = QStringLiteral("/r/") + name;
    item.url = QUrl::fromLocalFile(item.id);
    item.name = name;
    item.isDirectory = directory;
    return item;
}

struct RowsCase {
    const char* name;
    QList<FinderDrawerFileItem> items;
    QList<FinderDrawerFileSection> sections;
    QStringList ids;
};

class FinderDrawerFileListRowsCases : public ::testing::TestWithParam<RowsCase> {};

TEST_P(FinderDrawerFileListRowsCases, BuildsTheRowsTheRuleGives)
{
    const RowsCase& c = GetParam();
    EXPECT_EQ(FinderDrawerFileListRows::ids(FinderDrawerFileListRows::build(c.items, c.sections)), c.ids) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinderDrawerFileListRowsCases,
    ::testing::Values(
        RowsCase{"nothing gives no rows", {}, {}, {}},
        RowsCase{"flat items without sections", {rowItem("a"), rowItem("b")}, {}, {"/r/a", "/r/b"}},
        RowsCase{"one untitled section: its items, no header, the flat items ignored",
                 {rowItem("z")},
                 {{"all", "", {rowItem("a"), rowItem("b"), rowItem("c")}}},
                 {"/r/a", "/r/b", "/r/c"}},
        RowsCase{"an empty titled section shows no header",
                 {},
                 {{"today", "Today", {}}, {"older", "Older", {rowItem("a"), rowItem("b")}}},
                 {"group-older", "/r/a", "/r/b"}},
        RowsCase{"an untitled section among several adds its items without a header",
                 {},
                 {{"a", "A", {rowItem("x")}}, {"b", "", {rowItem("y")}}},
                 {"group-a", "/r/x", "/r/y"}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return finderDrawerTestCaseName(info.param.name); });

TEST(FinderDrawerFileListRows, RowQuestionsAnswerOnlyForItemRowsInRange)
{
    const QList<FinderDrawerFileListRow> rows = FinderDrawerFileListRows::build(
        {}, {{"a", "Folders", {rowItem("one", true), rowItem("two")}}, {"b", "Files", {rowItem("three")}}});
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0).id(), QStringLiteral("group-a"));
    EXPECT_EQ(FinderDrawerFileListRows::itemAt(rows, 0), nullptr);
    EXPECT_EQ(FinderDrawerFileListRows::itemAt(rows, -1), nullptr);
    EXPECT_EQ(FinderDrawerFileListRows::itemAt(rows, 5), nullptr);
    ASSERT_NE(FinderDrawerFileListRows::itemAt(rows, 1), nullptr);
    EXPECT_EQ(FinderDrawerFileListRows::itemAt(rows, 1)->name, QStringLiteral("one"));

    const QList<FinderDrawerFileItem> picked = FinderDrawerFileListRows::items(rows, {7, 4, 3, 1, 0});
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.at(0).name, QStringLiteral("one"));
    EXPECT_EQ(picked.at(1).name, QStringLiteral("three"));

    EXPECT_EQ(FinderDrawerFileListRows::height(rows, 0), 30);
    EXPECT_EQ(FinderDrawerFileListRows::height(rows, 1), 28);
    EXPECT_EQ(FinderDrawerFileListRows::height(rows, 99), 28);
    EXPECT_EQ(FinderDrawerFileListRows::selectable(rows, {0, 1, 3, 4, 5, -2}), (FinderDrawerRowSet{1, 4}));
}

TEST(FinderDrawerFileListRows, ItemsOfIndexesSkipHeadersAndPastTheEnd)
{
    const QList<FinderDrawerFileListRow> rows =
        FinderDrawerFileListRows::build({}, {{"a", "A", {rowItem("x")}}, {"b", "B", {rowItem("y")}}});
    // Rows: header, x, header, y. Indexes 5, 0 and 2: only past the end and headers.
    EXPECT_TRUE(FinderDrawerFileListRows::items(rows, {5, 0, 2}).isEmpty());
    const QList<FinderDrawerFileListRow> flat = FinderDrawerFileListRows::build({rowItem("p"), rowItem("q"), rowItem("r")}, {});
    const QList<FinderDrawerFileItem> picked = FinderDrawerFileListRows::items(flat, {5, 0});
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().name, QStringLiteral("p"));
}

TEST(FinderDrawerFileListRows, RowsDifferWhenAnyFieldOfTheirItemDiffers)
{
    FinderDrawerFileItem tagged = rowItem("a");
    tagged.tagNames = {QStringLiteral("Red")};
    EXPECT_NE(FinderDrawerFileListRow::fileItem(rowItem("a")), FinderDrawerFileListRow::fileItem(tagged));
    EXPECT_EQ(FinderDrawerFileListRow::fileItem(tagged).id(), FinderDrawerFileListRow::fileItem(rowItem("a")).id());
}

} // namespace
} // namespace quaymark
