// The inspector's title line: the name wrapped at any character, the buttons after its last
// character when they fit there, else on a line below.
#include "Views/Finder/Preview/FinderDrawerFileName.hpp"
#include "Views/Finder/Preview/FinderDrawerFileNameLayout.hpp"

#include <QFontMetricsF>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace quaymark;

namespace {

constexpr double kNameFontSize = 15;
const QSizeF kGroupSize(44, 18);

using Layout = FinderDrawerFileNameLayout;

QFontMetricsF nameMetrics()
{
    return QFontMetricsF(FinderDrawerFileName::nameFont(kNameFontSize));
}

double capitalsMiddle()
{
    const QFontMetricsF metrics = nameMetrics();
    return metrics.ascent() - metrics.capHeight() / 2;
}

TEST(FinderDrawerFileNameLayoutTest, AShortNameKeepsItsButtonsOnItsLineCentredOnTheCapitals)
{
    const QString name = QStringLiteral("report.pdf");
    const QSizeF group(44, 10);
    const Layout::Placement placed = Layout::placement(name, kNameFontSize, 400, group);
    const double advance = nameMetrics().horizontalAdvance(name);
    EXPECT_NEAR(placed.actions.x(), std::ceil(advance) + Layout::kButtonGap, 1.0);
    EXPECT_GE(placed.actions.x(), advance + Layout::kButtonGap) << "the gap follows the rounded-up line";
    ASSERT_GT(capitalsMiddle(), group.height() / 2);
    EXPECT_NEAR(placed.actions.center().y(), capitalsMiddle(), 0.01);
    EXPECT_EQ(placed.actions.size(), group);
    // A group taller than twice the capitals' middle starts at the top, never above it.
    EXPECT_EQ(Layout::placement(name, kNameFontSize, 400, QSizeF(44, capitalsMiddle() * 2 + 6)).actions.y(), 0);
    EXPECT_EQ(placed.textSize.width(), 400);
    EXPECT_NEAR(placed.textSize.height(), std::ceil(nameMetrics().height()), 1.0) << "one line";
}

TEST(FinderDrawerFileNameLayoutTest, ALastLineTooLongForTheButtonsSendsThemBelowTheName)
{
    const QString name = QStringLiteral("quarterly-budget-overview-final-version-two.numbers");
    const double width = nameMetrics().horizontalAdvance(name.left(20)) + 2;
    const Layout::Placement placed = Layout::placement(name, kNameFontSize, width, kGroupSize);
    ASSERT_GT(placed.textSize.height(), nameMetrics().height() * 1.5) << "the name wraps";

    // Wider than the last line plus the group, narrower than the whole name on one line.
    const Layout::Placement below = Layout::placement(name, kNameFontSize, nameMetrics().horizontalAdvance(name) - 1,
                                                      QSizeF(nameMetrics().horizontalAdvance(name), 18));
    EXPECT_EQ(below.actions.x(), 0);
    EXPECT_EQ(below.actions.y(), below.textSize.height() + Layout::kLineBelowGap);

    // In a widget the layout's height grows by the group's height and the gap.
    QWidget row;
    auto* label = new FinderDrawerFileName(name, kNameFontSize);
    auto* group = new QWidget;
    group->setFixedSize(QSize(500, 18));
    auto* layout = new Layout(label, group, &row);
    const int rowWidth = 300;
    const Layout::Placement inRow = layout->placement(rowWidth);
    EXPECT_EQ(layout->heightForWidth(rowWidth), int(std::ceil(inRow.textSize.height() + Layout::kLineBelowGap + 18)));
    row.resize(rowWidth, layout->heightForWidth(rowWidth));
    layout->setGeometry(row.rect());
    EXPECT_EQ(group->geometry().topLeft(), QPoint(0, int(inRow.textSize.height() + Layout::kLineBelowGap)));
    EXPECT_EQ(label->geometry(), QRect(QPoint(0, 0), inRow.textSize.toSize()));
    EXPECT_EQ(label->heightForWidth(rowWidth), int(inRow.textSize.height()));
}

TEST(FinderDrawerFileNameLayoutTest, TheNameWrapsAtAnyCharacterNotAtWords)
{
    // Word wrapping would put "ab " alone on the first line and the long word whole on the second,
    // wider than the width; wrapping at words or anywhere would take three lines.
    const QString name = QStringLiteral("ab cdefghijklmnopqrst");
    const QFontMetricsF metrics = nameMetrics();
    const double width = metrics.horizontalAdvance(name.left(12)) + 0.5;
    ASSERT_GT(metrics.horizontalAdvance(name.mid(3)), width);
    const FinderDrawerFileName::Lines lines = FinderDrawerFileName::lines(name, FinderDrawerFileName::nameFont(kNameFontSize), width);
    ASSERT_TRUE(lines.lastLine.has_value());
    EXPECT_LE(lines.lastLine->width(), width);
    EXPECT_GT(lines.lastLine->width(), 0);
    EXPECT_NEAR(lines.size.height(), 2 * lines.lastLine->height(), 1.0) << "two lines";
}

struct EmptyNameCase {
    double width;
    double expectedWidth;
};

class FinderDrawerFileNameEmpty : public ::testing::TestWithParam<EmptyNameCase> {};

TEST_P(FinderDrawerFileNameEmpty, AnEmptyNameHasNoGlyphsAndTheButtonsStartAtTheGap)
{
    const Layout::Placement placed = Layout::placement(QString(), kNameFontSize, GetParam().width, QSizeF(20, 10));
    EXPECT_EQ(placed.textSize.width(), GetParam().expectedWidth);
    if (GetParam().expectedWidth >= 26) {
        EXPECT_EQ(placed.actions.x(), Layout::kButtonGap);
        EXPECT_NEAR(placed.actions.y(), std::max(0.0, capitalsMiddle() - 5), 0.01);
    } else {
        EXPECT_EQ(placed.actions.x(), 0) << "no room: below";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FinderDrawerFileNameEmpty,
                         ::testing::Values(EmptyNameCase{200, 200}, EmptyNameCase{26, 26}, EmptyNameCase{0, 1}, EmptyNameCase{-40, 1}));

TEST(FinderDrawerFileNameLayoutTest, AWidthOfZeroOrLessIsOne)
{
    const QString name = QStringLiteral("notes.txt");
    const Layout::Placement one = Layout::placement(name, kNameFontSize, 1, kGroupSize);
    for (double width : {0.0, -3.0, -1000.0})
        EXPECT_EQ(Layout::placement(name, kNameFontSize, width, kGroupSize), one) << width;
    EXPECT_EQ(one.textSize.width(), 1);
    EXPECT_GE(one.textSize.height(), nameMetrics().height() * 8) << "one character per line";
}

} // namespace
