// The shape a translucent window gets where no compositing manager blends it: what it paints at
// least a quarter opaque, never its transparent corners or its faint shadow; and the rules follow
// the manager starting and stopping, shaping a shown window and giving its shape back.
#include "Support/Style/QuaymarkWindowShape.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QWidget>

#include <map>

using namespace quaymark;

namespace {

// A 100 × 60 rendering: a card with 12-point corners in the middle, painted with this alpha, and
// around it a shadow 6 points wide with that alpha.
QImage card(int cardAlpha, int shadowAlpha)
{
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (shadowAlpha > 0)
        painter.fillRect(QRect(0, 0, 100, 60), QColor(0, 0, 0, shadowAlpha));
    QPainterPath path;
    path.addRoundedRect(QRectF(6, 6, 88, 48), 12, 12);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(path, QColor(240, 240, 240, cardAlpha));
    return image;
}

TEST(QuaymarkWindowShape, KeepsWhatIsPaintedAtLeastAQuarterOpaque)
{
    struct Case {
        const char* what;
        QImage rendering;
        std::map<const char*, std::pair<QPoint, bool>> points; // name → point, kept
    };
    const QList<Case> cases{
        {"an opaque card", card(255, 0),
         {{"the middle", {QPoint(50, 30), true}}, {"the card's edge", {QPoint(6, 30), true}},
          {"the rounded corner", {QPoint(7, 7), false}}, {"the margin", {QPoint(2, 2), false}}}},
        {"a card with a faint shadow", card(255, 33),
         {{"the middle", {QPoint(50, 30), true}}, {"the shadow", {QPoint(2, 30), false}}, {"the corner", {QPoint(0, 0), false}}}},
        {"a glass card half opaque", card(128, 0), {{"the middle", {QPoint(50, 30), true}}, {"the corner", {QPoint(7, 7), false}}}},
        {"a card too faint to show", card(40, 0), {{"the middle", {QPoint(50, 30), false}}}},
    };
    for (const Case& c : cases) {
        const QRegion region = QuaymarkWindowShape::visibleRegion(c.rendering);
        for (const auto& [name, point] : c.points)
            EXPECT_EQ(region.contains(point.first), point.second) << c.what << ": " << name;
    }
    EXPECT_TRUE(QuaymarkWindowShape::visibleRegion(card(0, 0)).isEmpty()) << "a window that paints nothing";
    EXPECT_TRUE(QuaymarkWindowShape::visibleRegion(QImage()).isEmpty());
}

// A compositing manager that a test starts and stops; the shapes it was given, by window.
class FakeCompositing final : public platform::OwnWindowCompositing {
public:
    bool isCompositing() const override { return compositing; }
    void setVisibleShape(quint64 window, const std::optional<QRegion>& visible) override { shapes[window] = visible; }
    void set(bool value)
    {
        compositing = value;
        Q_EMIT compositingChanged(value);
    }
    bool compositing = true;
    std::map<quint64, std::optional<QRegion>> shapes;
};

class RoundedCard final : public QWidget {
public:
    RoundedCard() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(100, 60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, QColor(240, 240, 240));
    }
};

TEST(QuaymarkWindowShape, FollowsTheCompositingManagerStartingAndStopping)
{
    auto compositing = std::make_shared<FakeCompositing>();
    QuaymarkWindowShape::install(compositing);
    RoundedCard window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const quint64 id = quint64(window.winId());
    EXPECT_FALSE(QuaymarkWindowShape::isShaping());
    EXPECT_FALSE(compositing->shapes.contains(id)) << "translucent under a compositing manager";

    compositing->set(false);
    EXPECT_TRUE(QuaymarkWindowShape::isShaping());
    ASSERT_TRUE(compositing->shapes.contains(id)) << "the shown window is shaped when the manager stops";
    ASSERT_TRUE(compositing->shapes[id].has_value());
    EXPECT_FALSE(compositing->shapes[id]->contains(QPoint(0, 0)));
    EXPECT_TRUE(compositing->shapes[id]->contains(QPoint(50, 30)));

    // Grown while shown: shaped to its new size.
    window.resize(200, 60);
    QCoreApplication::processEvents();
    EXPECT_TRUE(compositing->shapes[id]->contains(QPoint(150, 30)));
    EXPECT_FALSE(compositing->shapes[id]->contains(QPoint(199, 0)));

    compositing->set(true);
    EXPECT_FALSE(QuaymarkWindowShape::isShaping());
    EXPECT_EQ(compositing->shapes[id], std::nullopt) << "the shape is given back";
    EXPECT_FALSE(QuaymarkWindowShape::shapeOf(&window).has_value());
    QuaymarkWindowShape::uninstall();
}

} // namespace
