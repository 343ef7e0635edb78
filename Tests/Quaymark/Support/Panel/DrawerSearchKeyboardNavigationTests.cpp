#include "Support/Panel/DrawerSearchKeyboardNavigation.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <string>

using namespace quaymark;

namespace {

struct ArrowCase {
    const char* name;
    DrawerSearchArrow arrow;
    int selected;
    int count;
    int columns;
    std::optional<int> expected;
};

void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class DrawerSearchArrowTest : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(DrawerSearchArrowTest, MovesWithinTheResultsWithoutWrapping)
{
    const ArrowCase& c = GetParam();
    EXPECT_EQ(DrawerSearchKeyboardNavigation::movedIndex(c.arrow, c.selected, c.count, c.columns), c.expected);
}

using A = DrawerSearchArrow;
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerSearchArrowTest,
    ::testing::Values(
        ArrowCase{"DownFromLastRowStays", A::down, 9, 10, 4, 9},
        ArrowCase{"UpFromLastRowGoesOneRowUp", A::up, 9, 10, 4, 5},
        ArrowCase{"RightAtLastStays", A::right, 9, 10, 4, 9},
        ArrowCase{"UpFromFirstRowGoesToZero", A::up, 2, 10, 4, 0},
        ArrowCase{"DownIntoShortLastRowClamps", A::down, 7, 10, 4, 9},
        ArrowCase{"LeftAtZeroStays", A::left, 0, 10, 4, 0},
        ArrowCase{"RightMovesOne", A::right, 3, 10, 4, 4},
        ArrowCase{"StoredIndexTooLargeIsClampedFirst", A::left, 25, 10, 4, 8},
        ArrowCase{"StoredIndexTooLargeDownStaysAtLast", A::down, 25, 10, 1, 9},
        ArrowCase{"NegativeStoredIndexIsClampedFirst", A::right, -3, 10, 4, 1},
        ArrowCase{"ZeroColumnsMovesByOne", A::down, 3, 10, 0, 4},
        ArrowCase{"NegativeColumnsMovesByOne", A::up, 3, 10, -2, 2},
        ArrowCase{"HugeColumnCountDoesNotOverflow", A::down, 3, 10, 2147483647, 9},
        ArrowCase{"NoResultsIsNotHandled", A::left, 0, 0, 4, std::nullopt},
        ArrowCase{"NegativeCountIsNotHandled", A::down, 0, -1, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawerSearchKeyboardNavigationTest, ComposingPassesArrowsAndEscapeToTheInputMethod)
{
    EXPECT_EQ(DrawerSearchKeyboardNavigation::movedIndex(A::down, 0, 10, 1, /*composing=*/true), std::nullopt);
    EXPECT_EQ(DrawerSearchKeyboardNavigation::escapeOutcome("ni", true), DrawerSearchEscapeOutcome::passedOn);
    EXPECT_EQ(DrawerSearchKeyboardNavigation::escapeOutcome("", true), DrawerSearchEscapeOutcome::passedOn);
}

TEST(DrawerSearchKeyboardNavigationTest, EscapeEmptiesAQueryBeforeRunningTheAction)
{
    EXPECT_EQ(DrawerSearchKeyboardNavigation::escapeOutcome("saf", false), DrawerSearchEscapeOutcome::clearedQuery);
    EXPECT_EQ(DrawerSearchKeyboardNavigation::escapeOutcome(" ", false), DrawerSearchEscapeOutcome::clearedQuery);
    EXPECT_EQ(DrawerSearchKeyboardNavigation::escapeOutcome("", false), DrawerSearchEscapeOutcome::ranEscape);
}

TEST(DrawerSearchKeyboardNavigationTest, SubmitsOnlyWithResults)
{
    EXPECT_TRUE(DrawerSearchKeyboardNavigation::submits(1));
    EXPECT_FALSE(DrawerSearchKeyboardNavigation::submits(0));
    EXPECT_FALSE(DrawerSearchKeyboardNavigation::submits(-1));
}

// The field holds "finder" when the selection is asked for; `typed` comes before it is made.
struct SelectAllCase {
    const char* name;
    const char* typed;
    const char* selected; // what is selected two turns later
};

void PrintTo(const SelectAllCase& c, std::ostream* os) { *os << c.name; }

class DrawerSearchSelectAllTest : public ::testing::TestWithParam<SelectAllCase> {};

TEST_P(DrawerSearchSelectAllTest, SelectsTheFocusedFieldTwoTurnsLaterWhileItHoldsTheQuery)
{
    const SelectAllCase& c = GetParam();
    QLineEdit field;
    field.setText("finder");
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::setActiveWindow(&field);
    ASSERT_EQ(QApplication::focusWidget(), &field);
    field.deselect();

    DrawerSearchKeyboardNavigation::selectAllSearchText(field.text());
    field.insert(QString::fromLatin1(c.typed));
    EXPECT_FALSE(field.hasSelectedText());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_FALSE(field.hasSelectedText()) << "selected after one turn";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(field.selectedText().toStdString(), c.selected);
    EXPECT_EQ(field.text().toStdString(), std::string("finder") + c.typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawerSearchSelectAllTest,
                         ::testing::Values(SelectAllCase{"NothingTypedSelectsTheQuery", "", "finder"},
                                           SelectAllCase{"KeysTypedMeanwhileStayUnselected", "s", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
