// A Trash list row: the size column ("–" without a size), names that fade instead of pushing the
// size away, a highlight that changes only the pill's fill, and a band that takes every click.
#include "Support/Formatting.hpp"
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Trash/TrashDrawerFileIcon.hpp"
#include "Views/Trash/TrashDrawerFileRow.hpp"
#include "Support/Widgets/TabularDigitsLabel.hpp"
#include "Views/Trash/TrashDrawerPreviewPane.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TrashItem trashRowItem(const QString& name, std::optional<qint64> bytes)
{
    TrashItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/nonexistent-trash/files/") + name);
    item.name = name;
    item.bytes = bytes;
    return item;
}

struct TrashRowGeometry {
    QRect icon, name, size;
    QRectF pill;
    bool operator==(const TrashRowGeometry&) const = default;
};

TrashRowGeometry trashRowGeometry(const TrashDrawerFileRow& row)
{
    return {row.iconView()->geometry(), row.nameView()->geometry(), row.sizeLabel()->geometry(), row.pillRect()};
}

TEST(TrashDrawerFileRow, TheSizeColumnShowsTheByteCountOrAnEnDash)
{
    struct Case {
        std::optional<qint64> bytes;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("\u2013")},
        {0, Formatting::byteCount(0)},
        {1'234, Formatting::byteCount(1'234)},
        {5'000'000'000, Formatting::byteCount(5'000'000'000)},
    };
    for (const Case& c : cases) {
        TrashDrawerFileRow row(trashRowItem(QStringLiteral("a.txt"), c.bytes), false);
        EXPECT_EQ(row.sizeLabel()->text(), c.expected);
        if (c.bytes) {
            EXPECT_NE(row.sizeLabel()->text(), QStringLiteral("\u2013")) << "a known size, zero too, is never the dash";
        }
    }
}

TEST(TrashDrawerFileRow, LongNamesFadeWhileTheSizeStaysWholeAtTheTrailingEnd)
{
    const QString longName = QString(QStringLiteral("Quarterly report final ")).repeated(12) + QStringLiteral(".pdf");
    struct Case {
        QString name;
        std::optional<qint64> bytes;
        int width;
    };
    const Case cases[] = {
        {QStringLiteral("a.txt"), 12'345, 300},
        {longName, 12'345'678, 300},
        {longName, std::nullopt, 300},
        {longName, 987'654'321'000, 160},
    };
    for (const Case& c : cases) {
        TrashDrawerFileRow row(trashRowItem(c.name, c.bytes), false);
        row.resize(c.width, TrashDrawerFileRow::kHeight);
        row.show();
        QApplication::processEvents();
        const TabularDigitsLabel* size = row.sizeLabel();
        EXPECT_EQ(row.height(), 30);
        EXPECT_EQ(size->width(), size->sizeHint().width()) << "the size is never cut: " << c.width;
        EXPECT_EQ(size->geometry().right() + 1, c.width - 12) << "12 points before the trailing edge";
        EXPECT_EQ(row.iconView()->geometry(), QRect(12, 6, 18, 18));
        EXPECT_EQ(row.nameView()->x(), 12 + 18 + 6);
        EXPECT_EQ(row.nameView()->height(), 20);
        EXPECT_EQ(row.nameView()->geometry().right() + 1 + 6, size->x()) << "the name takes what is left";
        EXPECT_EQ(row.nameView()->isFading(), c.name == longName);
        EXPECT_EQ(row.nameView()->font().pointSizeF(), QuaymarkFont::system(13).pointSizeF());
        EXPECT_EQ(size->font().pointSizeF(), QuaymarkFont::system(11).pointSizeF());
    }
}

TEST(TrashDrawerFileRow, HighlightingChangesOnlyThePillsFill)
{
    TrashDrawerFileRow row(trashRowItem(QStringLiteral("photo.jpg"), 2'048), false);
    row.resize(300, 30);
    row.show();
    QApplication::processEvents();
    const TrashRowGeometry before = trashRowGeometry(row);
    const QImage plain = row.grab().toImage();
    EXPECT_EQ(row.highlightOpacity(), 0);

    row.setHighlighted(true);
    QApplication::processEvents();
    EXPECT_EQ(row.highlightOpacity(), 0.06);
    EXPECT_EQ(trashRowGeometry(row), before);
    EXPECT_EQ(row.pillRect(), QRectF(7, 1.5, 286, 27));
    const QImage lit = row.grab().toImage();
    const qreal ratio = lit.devicePixelRatio();
    auto at = [ratio](const QImage& image, double x, double y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    // Inside the pill, clear of icon, name and size: filled only when highlighted.
    const double insideX = (row.nameView()->geometry().right() + row.sizeLabel()->x()) / 2.0;
    EXPECT_NE(at(lit, insideX, 3), at(plain, insideX, 3));
    // Outside the pill (its side insets and its top and bottom gaps) nothing changes.
    EXPECT_EQ(at(lit, 3, 15), at(plain, 3, 15));
    EXPECT_EQ(at(lit, 150, 0.5), at(plain, 150, 0.5));
    EXPECT_EQ(at(lit, 150, 29.5), at(plain, 150, 29.5));
}

TEST(TrashDrawerFileRow, TheWholeBandTakesHoverAndClicksAndNothingTakesFocus)
{
    TrashDrawerFileRow row(trashRowItem(QStringLiteral("photo.jpg"), 2'048), true);
    row.resize(300, 30);
    row.show();
    QApplication::processEvents();
    for (const QPoint point : {QPoint(2, 2), row.iconView()->geometry().center(), row.nameView()->geometry().center(),
                               row.sizeLabel()->geometry().center(), QPoint(298, 28)})
        EXPECT_EQ(row.childAt(point), nullptr) << point.x() << "," << point.y() << " belongs to the row";
    EXPECT_EQ(row.focusPolicy(), Qt::NoFocus);
    for (const QWidget* child : row.findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    }
}

TEST(TrashDrawerFileRow, AnotherItemReplacesNameSizeAndIcon)
{
    TrashDrawerFileRow row(trashRowItem(QStringLiteral("a.txt"), 10), false);
    const TrashItem next = trashRowItem(QStringLiteral("b.png"), std::nullopt);
    row.setItem(next);
    EXPECT_EQ(row.nameView()->title(), QStringLiteral("b.png"));
    EXPECT_EQ(row.sizeLabel()->text(), QStringLiteral("\u2013"));
    EXPECT_EQ(row.iconView()->item(), next);
    EXPECT_EQ(row.accessibleName(), QStringLiteral("b.png"));
}

} // namespace

namespace {

// Colours the Trash widgets hold in palettes turn dark with the program's appearance.
TEST(TrashDrawerWidgetColours, HeldColoursFollowTheAppearance)
{
    QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::light);
    TrashDrawerFileRow row(trashRowItem(QStringLiteral("a.txt"), 1), false);
    TrashDrawerPreviewPane pane(trashRowItem(QStringLiteral("photo.png"), 1), 13);
    const auto held = [&] {
        return QList<QColor>{row.sizeLabel()->palette().color(QPalette::WindowText),
                             pane.infoRows().first().first->palette().color(QPalette::WindowText),
                             pane.putBackButton()->button()->palette().color(QPalette::ButtonText),
                             pane.deleteButton()->button()->appearance().foreground.value_or(QColor())};
    };
    const auto expected = [] {
        return QList<QColor>{QuaymarkSystemColors::secondaryLabel().resolve(), QuaymarkSystemColors::secondaryLabel().resolve(),
                             QuaymarkThemeColors::primaryButtonText().resolve(), QuaymarkSystemColors::label().resolve()};
    };
    EXPECT_EQ(held(), expected());
    QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::dark);
    ASSERT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
    EXPECT_EQ(held(), expected());
    EXPECT_NE(held().first(), QuaymarkSystemColors::secondaryLabel().resolve(QuaymarkColorEnvironment{}))
        << "the dark colour, not the light one";
    QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::system);
}

} // namespace
