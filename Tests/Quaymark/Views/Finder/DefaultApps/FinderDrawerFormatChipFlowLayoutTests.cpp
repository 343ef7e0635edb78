#include "Views/Finder/DefaultApps/FinderDrawerFormatChipFlowLayout.hpp"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Flow = FinderDrawerFormatChipFlowLayout;

TEST(FormatChipFlowLayout, PlacesChipsInRowsAndWrapsOnlyPastTheWidth)
{
    struct Case {
        const char* name;
        std::optional<double> width;
        QList<QSizeF> sizes;
        QList<QPointF> origins;
        QSizeF total;
    };
    const QSizeF chip(40, 20);
    const QList<Case> cases{
        {"empty", 100.0, {}, {}, {0, 0}},
        // 40 + 8 + 40 + 8 + 40 = 136: exactly the width stays in the row.
        {"exact fit stays", 136.0, {chip, chip, chip}, {{0, 0}, {48, 0}, {96, 0}}, {136, 20}},
        {"one point less wraps", 135.0, {chip, chip, chip}, {{0, 0}, {48, 0}, {0, 28}}, {88, 48}},
        {"wider than the width sits alone", 50.0, {chip, QSizeF(80, 24), chip}, {{0, 0}, {0, 28}, {0, 60}}, {80, 80}},
        {"no width: one row", std::nullopt, {chip, chip, chip, chip}, {{0, 0}, {48, 0}, {96, 0}, {144, 0}}, {184, 20}},
        {"rows take their tallest chip", 90.0, {QSizeF(40, 30), chip, chip}, {{0, 0}, {48, 0}, {0, 38}}, {88, 58}},
    };
    for (const Case& c : cases) {
        const Flow::Result result = Flow::layout(c.width, c.sizes, 8);
        ASSERT_EQ(result.placements.size(), c.origins.size()) << c.name;
        for (int i = 0; i < c.origins.size(); ++i) {
            EXPECT_EQ(result.placements[i].index, i) << c.name;
            EXPECT_EQ(QPointF(result.placements[i].x, result.placements[i].y), c.origins[i]) << c.name << " chip " << i;
            EXPECT_EQ(result.placements[i].width, c.sizes[i].width()) << c.name;
        }
        EXPECT_EQ(result.size, c.total) << c.name;
    }
}

TEST(FormatChipFlowLayout, TheWidgetLayoutPutsItsChipsWhereTheRuleSays)
{
    QWidget host;
    auto* flow = new Flow(8, &host);
    QList<QWidget*> chips;
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QWidget(&host);
        chip->setFixedSize(40, 20);
        flow->addWidget(chip);
        chips.append(chip);
    }
    EXPECT_EQ(flow->heightForWidth(135), 48);
    EXPECT_EQ(flow->heightForWidth(136), 20);
    flow->setGeometry(QRect(10, 5, 135, 48));
    EXPECT_EQ(chips[1]->geometry(), QRect(58, 5, 40, 20));
    EXPECT_EQ(chips[2]->geometry(), QRect(10, 33, 40, 20));
}

} // namespace
} // namespace quaymark
