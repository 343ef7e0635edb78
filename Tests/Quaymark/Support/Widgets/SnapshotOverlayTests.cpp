#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

QPixmap square(QColor color)
{
    QPixmap picture(20, 20);
    picture.fill(color);
    return picture;
}

// The overlay drawn alone, on transparent ground.
QImage drawn(SnapshotOverlay& overlay)
{
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(SnapshotOverlayTest, CoversItsHostAndStaysOutOfTheMousesWay)
{
    QWidget host;
    host.resize(120, 80);
    QWidget below(&host);
    auto* overlay = new SnapshotOverlay(&host);
    EXPECT_EQ(overlay->geometry(), host.rect());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(host.children().last(), overlay) << "above the host's other children";
    // A hidden host sends its resize when it is shown; a shown one at once.
    host.resize(200, 90);
    host.show();
    EXPECT_EQ(overlay->geometry(), host.rect());
    host.resize(150, 70);
    EXPECT_EQ(overlay->geometry(), host.rect());
}

TEST(SnapshotOverlayTest, DrawsItsLayersThroughTheTransformOpacityAndClip)
{
    QWidget host;
    host.resize(100, 60);
    SnapshotOverlay overlay(&host);
    overlay.setOrigin({10, 10});
    overlay.setLayers({{square(Qt::red), QPointF(0, 0), 1}, {square(Qt::blue), QPointF(40, 0), 1}});

    QImage image = drawn(overlay);
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(55, 15), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);

    // The transform works in the layers' plane, before the move to the origin.
    overlay.setTransform(QTransform::fromTranslate(30, 0));
    image = drawn(overlay);
    EXPECT_EQ(image.pixelColor(15, 15).alpha(), 0);
    EXPECT_EQ(image.pixelColor(45, 15), QColor(Qt::red));

    overlay.setLayerOpacity(1, 0);
    overlay.setLayerOffset(0, QPointF(0, 20));
    image = drawn(overlay);
    EXPECT_EQ(image.pixelColor(85, 15).alpha(), 0) << "a transparent layer is not drawn";
    EXPECT_EQ(image.pixelColor(45, 35), QColor(Qt::red));

    overlay.setClip(QRectF(0, 0, 44, 60));
    image = drawn(overlay);
    EXPECT_EQ(image.pixelColor(42, 35), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(46, 35).alpha(), 0) << "the clip is in the overlay's own coordinates";

    overlay.setOpacity(0.5);
    image = drawn(overlay);
    EXPECT_NEAR(image.pixelColor(42, 35).alphaF(), 0.5, 0.02);
}

TEST(SnapshotOverlayTest, AFadeCoversTheLayersTogetherAndLayersMayTurnAndBeShapedOnTheirOwn)
{
    QWidget host;
    host.resize(100, 60);
    auto* overlay = new SnapshotOverlay(&host);
    // Two opaque layers over each other at half opacity: half, not three quarters.
    overlay->setLayers({{square(Qt::blue), QPointF(0, 0), 1}, {square(Qt::red), QPointF(0, 0), 1}});
    overlay->setOpacity(0.5);
    QImage image = drawn(*overlay);
    EXPECT_NEAR(image.pixelColor(10, 10).alphaF(), 0.5, 0.02);
    EXPECT_EQ(image.pixelColor(10, 10).red(), 255) << "the top layer's colour, not a mix";

    // A layer with its own transform moves alone; a shaped one shows only inside its path.
    overlay->setOpacity(1);
    overlay->setLayerTransform(1, QTransform::fromTranslate(50, 0));
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF{QPointF(0, 0), QPointF(20, 0), QPointF(0, 20)});
    overlay->setLayerShape(0, triangle);
    image = drawn(*overlay);
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(17, 17).alpha(), 0) << "outside the shape";
    EXPECT_EQ(image.pixelColor(60, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(40, 10).alpha(), 0);
}

} // namespace
} // namespace quaymark
