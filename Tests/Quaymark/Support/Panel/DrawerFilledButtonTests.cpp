// Filled drawer buttons: the fill is the hit area, a disabled button shows dimmed and takes no
// press, and an icon the set lacks leaves the label empty instead of drawing a placeholder.
#include "Support/Panel/DrawerFilledButton.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

std::unique_ptr<DrawerFilledButton> filledButton(QuaymarkThemeColor fill = QuaymarkThemeColor::plain(Qt::transparent))
{
    auto button = std::make_unique<DrawerFilledButton>(DrawerHoverButtonStyle{}, std::move(fill),
                                                       DrawerHoverButtonStyle::roundedRectangle(7));
    button->setFixedSize(34, 30);
    button->setLabelColor(QuaymarkThemeColor::plain(Qt::black));
    return button;
}

int paintedPixels(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return painted;
}

TEST(DrawerFilledButton, AnIconTheSetLacksLeavesTheLabelEmpty)
{
    auto known = filledButton();
    known->setSymbol(QStringLiteral("xmark"), 11);
    auto unknown = filledButton();
    unknown->setSymbol(QStringLiteral("no.such.symbol.anywhere"), 11);
    known->show();
    unknown->show();
    QApplication::processEvents();
    EXPECT_GT(paintedPixels(*known), 0);
    EXPECT_EQ(paintedPixels(*unknown), 0) << "no placeholder square";
    EXPECT_EQ(unknown->size(), QSize(34, 30)) << "the size stays";
}

TEST(DrawerFilledButton, TheFillTakesClicksAndADisabledButtonIsDimmedAndInert)
{
    auto button = filledButton(QuaymarkThemeColor::plain(Qt::red));
    int clicks = 0;
    QObject::connect(button->button(), &QAbstractButton::clicked, [&] { ++clicks; });
    button->show();
    QApplication::processEvents();
    EXPECT_EQ(button->button()->geometry(), button->rect());
    QTest::mouseClick(button->button(), Qt::LeftButton, {}, QPoint(2, 15));
    EXPECT_EQ(clicks, 1);

    button->setEnabled(false);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->opacity(), DrawerFilledButton::kDisabledOpacity);
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    button->setEnabled(true);
    EXPECT_EQ(button->graphicsEffect(), nullptr);
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

} // namespace
