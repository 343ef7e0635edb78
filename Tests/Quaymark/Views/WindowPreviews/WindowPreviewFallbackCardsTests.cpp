#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(PreviewPlaceholderCardText, FontSizeIsThePanelSizeLessOneButNeverBelowNine)
{
    const std::pair<double, double> cases[] = {{8, 9}, {10, 9}, {10.5, 9.5}, {14, 13}, {20, 19}};
    for (const auto& [panel, text] : cases) {
        SCOPED_TRACE(panel);
        EXPECT_DOUBLE_EQ(PreviewPlaceholderCard::textFontSize(panel), text);
    }
}

TEST(PreviewPlaceholderCardText, IconChoiceFollowsTheNamedSymbol)
{
    struct Case {
        const char* name;
        std::optional<QString> symbol;
        bool showsIcon;
    };
    const Case cases[] = {
        {"none: the closed eye", std::nullopt, true},
        {"a known symbol", QStringLiteral("macwindow"), true},
        {"an unknown symbol: blank box", QStringLiteral("no.such.symbol"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewPlaceholderCard card(QStringLiteral("Title"), c.symbol, 14);
        EXPECT_EQ(!card.iconImage().isNull(), c.showsIcon);
        // The text keeps its place after the 16-point box either way.
        EXPECT_GE(card.textRect().left(), 8 + 16 + 7);
    }
}

TEST(PreviewPlaceholderCardText, LongTitlesWrapWithinTheTile)
{
    EXPECT_DOUBLE_EQ(PreviewPlaceholderCard::textWidthLimit(), 201);
    const QString longTitle = QStringLiteral("Allow Screen Recording so the drawer can show a picture of every open window");
    const PreviewPlaceholderCard card(longTitle, std::nullopt, 14);
    const PreviewPlaceholderCard shortCard(QStringLiteral("Allow"), std::nullopt, 14);
    const QRectF text = card.textRect();
    EXPECT_LE(text.width(), 201);
    EXPECT_GT(text.height(), 2 * shortCard.textRect().height()) << "wrapped onto several lines";
    EXPECT_LE(text.right(), 240 - 8 + 0.01);
    EXPECT_TRUE(card.tileRect().contains(text));
}

// Holds a card in a container wider than a tile.
struct FallbackCardRow {
    QWidget container;
    QVBoxLayout* column = new QVBoxLayout(&container);

    explicit FallbackCardRow(QWidget* card)
    {
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(card);
        column->addStretch(1);
        container.resize(400, 200);
        container.show();
        QCoreApplication::processEvents();
    }
};

TEST(PermissionPreviewCardPress, AnywhereInTheRowRunsTheActionOnce)
{
    int presses = 0;
    auto* card = new PermissionPreviewCard(QStringLiteral("Allow Screen Recording"), 14, [&presses] { ++presses; });
    FallbackCardRow row(card);
    EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(card->width(), 400) << "the row takes the full width";
    EXPECT_EQ(card->label()->tileRect(), QRectF(0, 0, 240, 150));
    const QPoint points[] = {{120, 75}, {2, 2}, {238, 148}, {390, 75}};
    for (const QPoint point : points) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString());
        const int before = presses;
        QTest::mouseClick(card, Qt::LeftButton, {}, point);
        EXPECT_EQ(presses, before + 1);
    }
}

TEST(PreviewEmptyIconCardPress, OnlyTheTilePressesAndHoverBrightensAtOnce)
{
    int presses = 0;
    auto* card = new PreviewEmptyIconCard(std::nullopt, QStringLiteral("macwindow"), [&presses] { ++presses; });
    FallbackCardRow row(card);
    EXPECT_EQ(card->tileRect(), QRectF(0, 0, 240, 150));
    EXPECT_EQ(card->height(), 150);
    EXPECT_TRUE(card->showsFallbackImage());
    EXPECT_FALSE(card->isHovered());
    EXPECT_DOUBLE_EQ(card->iconOpacity(), 0.6);
    EXPECT_DOUBLE_EQ(card->fillOpacity(), 0.05);

    QTest::mouseMove(card, QPoint(120, 75));
    EXPECT_TRUE(card->isHovered());
    EXPECT_DOUBLE_EQ(card->iconOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(card->fillOpacity(), 0.08);
    QTest::mouseMove(card, QPoint(320, 75));
    EXPECT_FALSE(card->isHovered()) << "beside the tile is not the button";

    struct Case {
        QPoint point;
        bool presses;
    };
    const Case cases[] = {{{120, 75}, true}, {{1, 1}, false}, {{320, 75}, false}, {{236, 146}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        const int before = presses;
        QTest::mouseClick(card, Qt::LeftButton, {}, c.point);
        EXPECT_EQ(presses, before + (c.presses ? 1 : 0));
    }
}

TEST(PreviewFallbackCardsPicture, DrawsAt240By150ForTheEye)
{
    QWidget sheet;
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    auto* placeholder = new PreviewPlaceholderCard(QStringLiteral("No preview"), QStringLiteral("macwindow"), 14);
    auto* permission = new PermissionPreviewCard(QStringLiteral("Allow Screen Recording to see window pictures"), 14, [] {});
    auto* empty = new PreviewEmptyIconCard(std::nullopt, QStringLiteral("macwindow"), [] {});
    column->addWidget(placeholder);
    column->addWidget(permission);
    column->addWidget(empty);
    sheet.resize(300, 10 + 3 * 150 + 2 * 10 + 10);
    sheet.show();
    QCoreApplication::processEvents();
    for (QWidget* card : {static_cast<QWidget*>(placeholder), static_cast<QWidget*>(permission), static_cast<QWidget*>(empty)})
        EXPECT_EQ(card->height(), 150);
    QImage shot(sheet.size(), QImage::Format_ARGB32);
    shot.fill(QuaymarkThemeColors::windowBackground().resolve());
    QPainter painter(&shot);
    sheet.render(&painter);
    painter.end();
    // The tiles are drawn: a pixel inside each differs from one beside it.
    for (QWidget* card : {static_cast<QWidget*>(placeholder), static_cast<QWidget*>(empty)}) {
        const QPoint inside = card->mapTo(&sheet, QPoint(20, 20));
        const QPoint beside = card->mapTo(&sheet, QPoint(260, 20));
        EXPECT_NE(shot.pixel(inside), shot.pixel(beside));
    }
    if (const QString folder = qEnvironmentVariable("QUAYMARK_TABVIEWS_SHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(folder + QStringLiteral("/WindowPreviewFallbackCards.png"));
    }
}

} // namespace
