#include "Support/Panel/PanelVerticalFade.hpp"
#include "Support/Widgets/ConcealedWidget.hpp"

#include <QApplication>
#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quaymark;

TEST(EdgeFadeEffect, OpaqueRowsAreTheMasksFullyVisibleBand)
{
    struct Case {
        const char* name;
        QBrush mask;
        int height;
        std::optional<std::pair<int, int>> rows;
    };
    QLinearGradient sideways(0, 0, 1, 0);
    sideways.setCoordinateMode(QGradient::ObjectMode);
    sideways.setColorAt(0, Qt::black);
    sideways.setColorAt(1, Qt::black);
    QLinearGradient twoBands(0, 0, 0, 1);
    twoBands.setCoordinateMode(QGradient::ObjectMode);
    twoBands.setColorAt(0, Qt::black);
    twoBands.setColorAt(0.1, Qt::black);
    twoBands.setColorAt(0.2, Qt::transparent);
    twoBands.setColorAt(0.3, Qt::black);
    twoBands.setColorAt(0.9, Qt::black);
    twoBands.setColorAt(1, Qt::transparent);
    QLinearGradient logical(0, 0, 0, 100); // in the view's pixels, not its box
    logical.setColorAt(0, Qt::black);
    logical.setColorAt(1, Qt::black);
    const Case cases[] = {
        {"both edges", QBrush(PanelVerticalFade::mask(400, 24, 24)), 400, std::pair(24, 376)},
        {"a hard top", QBrush(PanelVerticalFade::mask(400, 0, 24)), 400, std::pair(0, 376)},
        {"no fade", QBrush(PanelVerticalFade::mask(400, 0, 0)), 400, std::pair(0, 400)},
        {"fractional stops round inwards", QBrush(PanelVerticalFade::mask(401, 24.5, 24.5)), 401, std::pair(25, 376)},
        {"the longest band", QBrush(twoBands), 100, std::pair(30, 90)},
        {"sideways", QBrush(sideways), 100, std::nullopt},
        {"logical coordinates", QBrush(logical), 100, std::nullopt},
        {"a plain colour", QBrush(Qt::black), 100, std::nullopt},
        {"no rows", QBrush(PanelVerticalFade::mask(400, 24, 24)), 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdgeFadeEffect::opaqueRows(c.mask, c.height), c.rows) << c.name;
}

namespace {
class PaintCountingBox final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
} // namespace

// A repaint inside the opaque band reaches only the widget that asked for it; one at a faded edge
// goes through the masked picture of the whole view.
TEST(EdgeFadeEffect, ARepaintInTheOpaqueBandDrawsOnlyItsOwnWidget)
{
    QWidget host; // an effect works on a child widget, not on a window
    host.resize(200, 300);
    auto* view = new QWidget(&host);
    view->setGeometry(0, 0, 200, 300);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<PaintCountingBox*> boxes;
    for (int i = 0; i < 10; ++i) {
        auto* box = new PaintCountingBox(view);
        box->setFixedHeight(30);
        column->addWidget(box);
        boxes.append(box);
    }
    auto* effect = new EdgeFadeEffect(view);
    effect->setOpacity(1);
    PanelVerticalFade::apply(effect, 300, 24, 24);
    view->setGraphicsEffect(effect);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const auto resetCounts = [&] {
        for (PaintCountingBox* box : boxes)
            box->paints = 0;
    };

    resetCounts();
    const int direct = effect->directDraws();
    for (int frame = 0; frame < 5; ++frame) {
        boxes[4]->update();
        QApplication::processEvents();
    }
    EXPECT_EQ(boxes[4]->paints, 5);
    for (int i = 0; i < boxes.size(); ++i) {
        if (i == 4)
            continue;
        EXPECT_EQ(boxes[i]->paints, 0) << "box " << i;
    }
    EXPECT_EQ(effect->directDraws(), direct + 5);

    // The first box lies in the top fade: the whole view is drawn again under the mask.
    resetCounts();
    const int masked = effect->maskedDraws();
    boxes[0]->update();
    QApplication::processEvents();
    EXPECT_EQ(effect->maskedDraws(), masked + 1);
    EXPECT_EQ(boxes[0]->paints, 1);
    EXPECT_EQ(boxes[5]->paints, 1);
}

namespace {
class FilledBox final : public QWidget {
public:
    FilledBox(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QStringList g_painterWarnings;
void keepPainterWarnings(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("QPainter")))
        g_painterWarnings.append(message);
}
} // namespace

// A view under the fade may hold widgets with effects of their own (a row fading in, the list's
// viewport concealed under a transition's snapshot): a repaint in the opaque band draws them as a
// picture of the whole view does, into the window's own pixels, with no second painter on them.
TEST(EdgeFadeEffect, WidgetsWithEffectsOfTheirOwnInsideTheViewAreDrawnOnScreen)
{
    QWidget host;
    host.resize(200, 300);
    host.setAutoFillBackground(true);
    QPalette colours = host.palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 255));
    host.setPalette(colours);
    auto* scroll = new QScrollArea(&host);
    scroll->setGeometry(0, 0, 200, 300);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<FilledBox*> boxes;
    for (int i = 0; i < 10; ++i) {
        auto* box = new FilledBox(QColor(255, 0, 0), content);
        box->setFixedHeight(30);
        column->addWidget(box);
        boxes.append(box);
    }
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    auto* fadingIn = new QGraphicsOpacityEffect(boxes[4]);
    fadingIn->setOpacity(0.5);
    boxes[4]->setGraphicsEffect(fadingIn);
    auto* effect = new EdgeFadeEffect(scroll);
    effect->setOpacity(1);
    PanelVerticalFade::apply(effect, 300, 24, 24);
    scroll->setGraphicsEffect(effect);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const auto* screen = static_cast<const QImage*>(host.backingStore()->paintDevice());
    ASSERT_NE(screen, nullptr);
    const auto onScreen = [&](QPoint point) {
        const double ratio = screen->devicePixelRatio();
        return screen->pixelColor(int(point.x() * ratio), int(point.y() * ratio)).toRgb();
    };
    const QPoint fadingMiddle = boxes[4]->mapTo(&host, boxes[4]->rect().center());
    const QColor halfway = onScreen(fadingMiddle);
    ASSERT_GT(halfway.red(), 100);
    ASSERT_GT(halfway.blue(), 100);

    g_painterWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepPainterWarnings);
    // A repaint of the fading row alone, then of its neighbour, in the opaque band.
    boxes[4]->update();
    QApplication::processEvents();
    const QColor fadingAfter = onScreen(fadingMiddle);
    boxes[5]->update();
    QApplication::processEvents();
    // The viewport concealed, as under a row's removal: a row's repaint shows nothing of it.
    ConcealedWidget concealed;
    concealed.conceal(scroll->viewport());
    QApplication::processEvents();
    boxes[6]->update();
    QApplication::processEvents();
    const QColor concealedRow = onScreen(boxes[6]->mapTo(&host, boxes[6]->rect().center()));
    concealed.reveal();
    QApplication::processEvents();
    qInstallMessageHandler(previous);

    EXPECT_EQ(fadingAfter, halfway) << "the fading row as drawn before its own repaint";
    EXPECT_EQ(concealedRow, QColor(0, 0, 255)) << "a concealed viewport shows the window behind it";
    EXPECT_EQ(g_painterWarnings.join(u'\n').toStdString(), "");
}

namespace {
class StripedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 10)
            painter.fillRect(0, y, width(), 10, QColor::fromHsv((y * 7) % 360, 200, 230));
    }
};

// A window holding one striped view under `effect` (none: without one), `viewTop` points down, as the screen shows it
// (ratio 0) or as a render into a picture of that pixel ratio draws it.
QImage edgeFadeRendered(QGraphicsOpacityEffect* effect, double opacity, double top, double bottom, double ratio = 0,
                        int viewTop = 0)
{
    QWidget host;
    host.resize(120, 200 + viewTop);
    auto* view = new StripedBox(&host);
    view->setGeometry(0, viewTop, 120, 200);
    if (effect) {
        effect->setParent(view);
        if (opacity >= 0) // below 0: the effect's own
            effect->setOpacity(opacity);
        PanelVerticalFade::apply(effect, 200, top, bottom);
        view->setGraphicsEffect(effect);
    }
    if (ratio <= 0)
        return host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage picture((QSizeF(host.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    host.render(&picture);
    return picture.convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// Masking the faded rows only gives the picture masking the whole view gives.
TEST(EdgeFadeEffect, AWholeViewDrawMatchesTheMaskedPictureOfTheView)
{
    struct Case {
        double opacity;
        double top;
        double bottom;
        double ratio = 0; // 0: the window's own picture; else a render at that pixel ratio
        int viewTop = 0;
    };
    const Case cases[] = {{1, 24, 24},          {1, 0, 40},           {1, 60, 0},          {0.7, 24, 24},
                          {1, 150, 150},        {1, 24, 24, 1, 0},    {1, 24, 24, 2, 0},   {1, 24.5, 13.25, 2, 17},
                          {0.7, 30, 30, 1.5, 9}, {1, 150, 150, 2, 5}, {1, 0, 40, 1.25, 3}};
    for (const Case& c : cases) {
        const QImage expected = edgeFadeRendered(new QGraphicsOpacityEffect, c.opacity, c.top, c.bottom, c.ratio, c.viewTop);
        auto* edge = new EdgeFadeEffect;
        const QImage actual = edgeFadeRendered(edge, c.opacity, c.top, c.bottom, c.ratio, c.viewTop);
        ASSERT_EQ(actual.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb e = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                  std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            }
        }
        // A render at a pixel ratio of 2 rounds the fades' gradient a few steps apart (Qt's own
        // effect too); a row misplaced by one pixel would differ by a whole stripe's colour step.
        EXPECT_LE(worst, c.ratio > 0 ? 8 : 2) << c.opacity << " " << c.top << " " << c.bottom << " " << c.ratio << " " << c.viewTop;
        // The view's top row differs from its middle when it fades, so the mask was laid.
        const int viewTop = int(c.viewTop * std::max(c.ratio, 1.0));
        if (c.top > 0) {
            EXPECT_NE(actual.pixel(60, viewTop), expected.pixel(60, viewTop + actual.height() / 2));
        }
    }
}

// An edge fade as made fades the edges only: the middle of its view is drawn whole, not at the
// opacity effect's own default of 0.7 (window cards of a scrolled drawer were washed out).
TEST(EdgeFadeEffect, AsMadeItDrawsTheMiddleOfItsViewWhole)
{
    const QImage plain = edgeFadeRendered(nullptr, 1, 24, 24);
    const QImage faded = edgeFadeRendered(new EdgeFadeEffect, -1, 24, 24);
    for (const int y : {40, 100, 150})
        EXPECT_EQ(faded.pixel(60, y), plain.pixel(60, y)) << y;
    EXPECT_NE(faded.pixel(60, 1), plain.pixel(60, 1)) << "the top edge fades";
}

// A render inside an unmasked scope draws the view as if it had no effect; the next one fades it.
TEST(EdgeFadeEffect, InsideAnUnmaskedScopeARenderDrawsTheViewAsItIs)
{
    const QImage plain = edgeFadeRendered(nullptr, 1, 24, 24, 1);
    QImage unmasked;
    {
        const EdgeFadeEffect::UnmaskedScope scope;
        unmasked = edgeFadeRendered(new EdgeFadeEffect, 1, 24, 24, 1);
    }
    EXPECT_EQ(unmasked, plain);
    EXPECT_NE(edgeFadeRendered(new EdgeFadeEffect, 1, 24, 24, 1), plain);
}
