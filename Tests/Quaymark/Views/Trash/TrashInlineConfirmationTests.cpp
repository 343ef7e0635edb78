// The two-button confirmation strip: sizes derived from height and font size, a long label that
// widens its button, one call per press, and no keyboard focus.
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"
#include "Quaymark/Views/TabFocusWalk.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(TrashInlineConfirmation, SizesFollowHeightAndFontSize)
{
    struct Case {
        double height;
        double fontSize;
        QSize cancel;
        double labelSize;
    };
    const Case cases[] = {
        {26, 12, {30, 26}, 11},
        {30, 14, {34, 30}, 13},
        {30, 10, {34, 30}, 9},
        {30, 8, {34, 30}, 9},
        {30, 6, {34, 30}, 9},
    };
    for (const Case& c : cases) {
        TrashInlineConfirmation strip(QStringLiteral("Empty?"), c.height, c.fontSize, {}, {});
        strip.show();
        QApplication::processEvents();
        EXPECT_EQ(strip.cancelButton()->size(), c.cancel) << c.height;
        EXPECT_EQ(strip.confirmButton()->height(), int(c.height));
        const QFont font = strip.confirmButton()->button()->font();
        EXPECT_EQ(font.pointSizeF(), QuaymarkFont::system(c.labelSize).pointSizeF()) << c.fontSize;
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        EXPECT_EQ(strip.confirmButton()->x() - strip.cancelButton()->geometry().right() - 1, 8) << "8 points apart, cancel first";
        EXPECT_EQ(strip.cancelButton()->button()->geometry(), strip.cancelButton()->rect()) << "the fill is the hit area";
    }
}

TEST(TrashInlineConfirmation, ALongLabelWidensItsButtonAndTheStripKeepsItsIdealWidth)
{
    const QString shortLabel = QStringLiteral("Delete");
    const QString longLabel = QStringLiteral("Endgültig und unwiderruflich löschen, ohne Papierkorb");
    TrashInlineConfirmation small(shortLabel, 30, 14, {}, {});
    TrashInlineConfirmation wide(longLabel, 30, 14, {}, {});
    const QFontMetricsF metrics(wide.confirmButton()->button()->font());
    EXPECT_GE(wide.confirmButton()->width(), metrics.horizontalAdvance(longLabel) + 24) << "never truncated";
    EXPECT_GT(wide.confirmButton()->width(), small.confirmButton()->width());

    // Offered far more, or far less, room, the strip keeps its ideal width.
    for (const int offered : {120, 900}) {
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        auto* strip = new TrashInlineConfirmation(longLabel, 30, 14, {}, {});
        row->addWidget(strip);
        host.resize(offered, 40);
        host.show();
        QApplication::processEvents();
        EXPECT_EQ(strip->size(), strip->sizeHint()) << offered;
        EXPECT_EQ(strip->sizeHint().width(), 34 + 8 + strip->confirmButton()->width());
    }
}

TEST(TrashInlineConfirmation, EachPressCallsItsOwnActionOnce)
{
    int cancels = 0;
    int confirms = 0;
    TrashInlineConfirmation strip(QStringLiteral("Delete Permanently"), 30, 13, [&] { ++cancels; }, [&] { ++confirms; });
    strip.show();
    QApplication::processEvents();
    QTest::mouseClick(strip.cancelButton()->button(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 0);
    QTest::mouseClick(strip.confirmButton()->button(), Qt::LeftButton);
    QTest::mouseClick(strip.confirmButton()->button(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 2);
    EXPECT_TRUE(strip.isVisible()) << "the strip never hides itself";
}

TEST(TrashInlineConfirmation, ColoursAndNamesForAssistiveTechnology)
{
    TrashInlineConfirmation strip(QStringLiteral("Empty?"), 26, 12, {}, {});
    EXPECT_EQ(strip.cancelButton()->button()->accessibleName(), QStringLiteral("Cancel"));
    EXPECT_TRUE(strip.cancelButton()->button()->text().isEmpty()) << "no visible text on cancel";
    EXPECT_EQ(strip.confirmButton()->button()->accessibleName(), QStringLiteral("Empty?"));
    EXPECT_EQ(strip.confirmButton()->fillColor(), DrawerFilledButton::systemRed().opacity(0.14).resolve());
    EXPECT_EQ(strip.cancelButton()->fillColor(), QuaymarkSystemColors::label().opacity(0.06).resolve());
    EXPECT_EQ(strip.confirmButton()->button()->appearance().foreground, DrawerFilledButton::systemRed().resolve());
}

TEST(TrashInlineConfirmation, TabNeverFocusesEitherButton)
{
    EXPECT_EQ(tabPressesOffTheFields(new TrashInlineConfirmation(QStringLiteral("Empty?"), 26, 12, {}, {}), 4), 0);
    EXPECT_GT(tabPressesOffTheFields(new QPushButton(QStringLiteral("Focusable")), 4), 0) << "the walk sees a focusable button";
}

} // namespace
