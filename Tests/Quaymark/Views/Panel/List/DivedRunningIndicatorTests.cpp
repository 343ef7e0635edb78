#include "Views/Panel/List/DivedRunningIndicator.hpp"

#include "Foundation/Scheduler.hpp"

#include <QBackingStore>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <numbers>

using namespace quaymark;

TEST(BusySpinnerView, RingIsTheCentredSquareInsetByHalfTheArcWidth)
{
    struct Case {
        QSizeF bounds;
        QRectF ring;
    };
    const double w = BusySpinnerView::kArcLineWidth;
    const Case cases[] = {
        {{12, 12}, {w / 2, w / 2, 12 - w, 12 - w}},
        {{30, 12}, {9 + w / 2, w / 2, 12 - w, 12 - w}}, // wider than high: a circle of the height
        {{13, 20}, {w / 2, 3.5 + w / 2, 13 - w, 13 - w}},
    };
    for (const auto& c : cases) {
        const QRectF ring = BusySpinnerView::ringRect(c.bounds);
        EXPECT_NEAR(ring.x(), c.ring.x(), 1e-9);
        EXPECT_NEAR(ring.y(), c.ring.y(), 1e-9);
        EXPECT_NEAR(ring.width(), c.ring.width(), 1e-9);
        EXPECT_NEAR(ring.height(), c.ring.height(), 1e-9);
    }
}

TEST(BusySpinnerView, TurnsOnceEvery1Point6SecondsWhileShownAndRestartsFromZero)
{
    ManualScheduler scheduler;
    QWidget window;
    auto* spinner = new BusySpinnerView(scheduler, false, &window);
    spinner->setGeometry(0, 0, 12, 12);
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    ASSERT_TRUE(spinner->isAnimating()) << "starts when shown";

    // Six frames of the 1.6 s turn.
    scheduler.advance(BusySpinnerView::kFrameInterval * 6);
    const double sixFrames = 2 * std::numbers::pi * 6 * BusySpinnerView::kFrameInterval.count() / 1600.0;
    EXPECT_NEAR(spinner->angle(), sixFrames, 0.01) << "linear";
    spinner->startAnimating();
    EXPECT_NEAR(spinner->angle(), sixFrames, 0.01) << "a repeated start does not jump";
    scheduler.advance(Duration(1600));
    EXPECT_TRUE(spinner->isAnimating()) << "turns without end";
    EXPECT_NEAR(spinner->angle(), sixFrames, 0.01) << "a full turn later, the same angle";
    scheduler.advance(Duration(1600) * 5);
    EXPECT_NEAR(spinner->angle(), sixFrames, 0.01) << "turns do not drift off the frames";

    window.hide();
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_NEAR(spinner->angle(), 0, 1e-9) << "back from angle 0";
}

// Counts the paint events of the watched widgets and the scheduler times at which they came.
class SpinnerPaintLog : public QObject {
public:
    explicit SpinnerPaintLog(const Scheduler& scheduler) : m_scheduler(scheduler) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times[watched].insert(m_scheduler.clock().monotonic().count());
        return false;
    }
    QHash<QObject*, QSet<qint64>> times;

private:
    const Scheduler& m_scheduler;
};

TEST(BusySpinnerView, RingsStartedAtDifferentTimesRepaintInTheSameFrames)
{
    // The second ring starts a quarter of a frame after the first, or half of one: then every
    // frame falls half-way between two of its steps.
    for (const int offset : {20, 40}) {
        SCOPED_TRACE(offset);
        ManualScheduler scheduler;
        QWidget window;
        window.resize(60, 20);
        auto* first = new BusySpinnerView(scheduler, false, &window);
        first->setGeometry(0, 0, 12, 12);
        auto* second = new BusySpinnerView(scheduler, false, &window);
        second->setGeometry(30, 0, 12, 12);
        second->hide();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        scheduler.advance(Duration(offset));
        second->show();
        ASSERT_TRUE(second->isAnimating());
        QCoreApplication::processEvents();

        SpinnerPaintLog log(scheduler);
        first->installEventFilter(&log);
        second->installEventFilter(&log);
        // One second in steps of 2 ms, each step's repaints done before the next; a frame is a
        // paint event or a frame put straight into the window's store.
        int direct[2] = {first->directFrames(), second->directFrames()};
        for (int step = 0; step < 500; ++step) {
            scheduler.advance(Duration(2));
            QCoreApplication::processEvents();
            BusySpinnerView* rings[2] = {first, second};
            for (int i = 0; i < 2; ++i)
                if (rings[i]->directFrames() != direct[i]) {
                    direct[i] = rings[i]->directFrames();
                    log.times[rings[i]].insert(scheduler.clock().monotonic().count());
                }
        }
        const QSet<qint64> firstFrames = log.times.value(first);
        const QSet<qint64> secondFrames = log.times.value(second);
        const int perSecond = int(1000 / BusySpinnerView::kFrameInterval.count());
        EXPECT_GE(firstFrames.size(), perSecond - 1);
        EXPECT_LE(firstFrames.size(), perSecond + 1) << "one frame every " << BusySpinnerView::kFrameInterval.count() << " ms";
        EXPECT_EQ(firstFrames, secondFrames) << "both rings repaint at the same times, each frame a new step";
        EXPECT_EQ(scheduler.pendingCount(), 1) << "one frame timer for both";
        // Each keeps its own turn: the second ring trails the first by the offset of 1.6 s.
        EXPECT_NEAR(std::remainder(first->angle() - second->angle(), 2 * std::numbers::pi),
                    2 * std::numbers::pi * offset / 1600, 1e-6);

        second->hide();
        first->hide();
        EXPECT_EQ(scheduler.pendingCount(), 0) << "no timer while nothing turns";
    }
}

TEST(BusySpinnerView, DrawsTheTrackAndTheTurnedArcOfItsRing)
{
    ManualScheduler scheduler;
    QWidget window;
    auto* spinner = new BusySpinnerView(scheduler, false, &window);
    spinner->setGeometry(0, 0, 24, 24);
    window.show();
    for (const int frames : {0, 5, 13}) {
        scheduler.advance(BusySpinnerView::kFrameInterval * frames);
        const QImage drawn = spinner->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The ring drawn the plain way: the track, then the arc with a round-capped pen, turned.
        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(drawn.devicePixelRatio());
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            const QuaymarkColorEnvironment colors = spinner->environment();
            const QRectF ring = BusySpinnerView::ringRect(QSizeF(24, 24));
            painter.setPen(QPen(BusySpinnerView::trackColor(colors), BusySpinnerView::kTrackLineWidth));
            painter.drawEllipse(ring);
            painter.translate(ring.center());
            painter.rotate(-spinner->angle() * 180 / std::numbers::pi);
            painter.translate(-ring.center());
            QPen arc(BusySpinnerView::arcColor(colors), BusySpinnerView::kArcLineWidth);
            arc.setCapStyle(Qt::RoundCap);
            painter.setPen(arc);
            painter.drawArc(ring, 0, int(BusySpinnerView::kArcEnd * 360 * 16));
        }
        int worst = 0;
        qint64 total = 0;
        qint64 ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const int difference = std::abs(drawn.pixelColor(x, y).alpha() - expected.pixelColor(x, y).alpha());
                worst = std::max(worst, difference);
                total += difference;
                ink += expected.pixelColor(x, y).alpha();
            }
        ASSERT_GT(ink, 255 * 8) << "the reference ring has ink";
        EXPECT_LE(worst, 24) << "after " << frames << " more frames";
        EXPECT_LE(total, 255 * 2) << "after " << frames << " more frames";
    }
}

TEST(BusySpinnerView, ForcedDarkUsesTheDarkLabelColours)
{
    ManualScheduler scheduler;
    BusySpinnerView plain(scheduler, false);
    BusySpinnerView forced(scheduler, true);
    EXPECT_TRUE(forced.environment().dark);
    const QColor darkArc = BusySpinnerView::arcColor(forced.environment());
    QuaymarkColorEnvironment dark;
    dark.dark = true;
    EXPECT_EQ(darkArc.rgb(), QuaymarkSystemColors::secondaryLabel().resolve(dark).rgb());
    EXPECT_NEAR(darkArc.alphaF(), 0.62, 0.01);
    EXPECT_NEAR(BusySpinnerView::trackColor(dark).alphaF(), 0.12, 0.01);
    const QuaymarkColorEnvironment light;
    EXPECT_NE(BusySpinnerView::arcColor(light).rgb(), darkArc.rgb());
}

TEST(DivedRunningIndicator, TakesItsPlateOrJustTheRing)
{
    ManualScheduler scheduler;
    DivedRunningIndicator plate(scheduler, true);
    EXPECT_EQ(plate.size(), QSize(22, 22));
    EXPECT_EQ(plate.spinner()->geometry(), QRect(4, 4, 13, 13));
    EXPECT_TRUE(plate.spinner()->forcesDarkAppearance());
    DivedRunningIndicator bare(scheduler, false);
    EXPECT_EQ(bare.size(), QSize(12, 12));
    EXPECT_EQ(bare.spinner()->geometry(), QRect(0, 0, 12, 12));
    EXPECT_FALSE(bare.spinner()->forcesDarkAppearance());

    // The plate: a black circle at 42 % behind the ring, nothing in the corners.
    plate.show();
    const QImage image = plate.grab().toImage();
    EXPECT_NEAR(image.pixelColor(11, 2).alphaF(), 0.42, 0.02);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

namespace {

// A window with a painted row and the ring on it.
struct SpinnerOnRow {
    class Row : public QWidget {
    public:
        using QWidget::QWidget;
        QColor fill{40, 120, 200, 180};
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            ++paints;
            QPainter(this).fillRect(rect(), fill);
        }
    };

    explicit SpinnerOnRow(Scheduler& scheduler)
    {
        window.setAutoFillBackground(true);
        window.resize(80, 40);
        row = new Row(&window);
        row->setGeometry(10, 8, 60, 24);
        spinner = new BusySpinnerView(scheduler, false, row);
        spinner->setGeometry(40, 6, 12, 12);
        window.show();
    }
    // The window's store under the ring.
    QImage storePixels() const
    {
        auto* image = static_cast<QImage*>(window.backingStore()->paintDevice());
        const qreal ratio = image->devicePixelRatio();
        const QRect rect(spinner->mapTo(&window, QPoint(0, 0)) * ratio, spinner->size() * ratio);
        return image->copy(rect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    QWidget window;
    Row* row = nullptr;
    BusySpinnerView* spinner = nullptr;
};

// A shown widget that paints all of its rectangle in one colour.
QWidget* makeOpaque(QWidget* parent, const QRect& geometry)
{
    auto* cover = new QWidget(parent);
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, QColor(250, 20, 20));
    cover->setPalette(palette);
    cover->setGeometry(geometry);
    cover->show();
    return cover;
}

} // namespace

TEST(BusySpinnerView, FramesGoStraightIntoTheWindowsStoreWithTheSamePixelsAsARepaint)
{
    ManualScheduler scheduler;
    SpinnerOnRow scene(scheduler);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QCoreApplication::processEvents();
    const int rowPaints = scene.row->paints;

    for (int frame = 1; frame <= 7; ++frame) {
        scheduler.advance(BusySpinnerView::kFrameInterval);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(scene.spinner->directFrames(), 7) << "every frame after the first paint";
    EXPECT_EQ(scene.row->paints, rowPaints) << "nothing beneath the ring repainted";
    const QImage direct = scene.storePixels();
    scene.window.repaint();
    EXPECT_EQ(direct, scene.storePixels()) << "a regular repaint at the same step gives the same pixels";

    // What lies beneath changes: the next regular paint keeps the new backdrop.
    scene.row->fill = QColor(200, 60, 30, 230);
    scene.row->update();
    QCoreApplication::processEvents();
    scheduler.advance(BusySpinnerView::kFrameInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(scene.spinner->directFrames(), 8);
    const QImage afterChange = scene.storePixels();
    scene.window.repaint();
    EXPECT_EQ(afterChange, scene.storePixels());
}

TEST(BusySpinnerView, EveryFrameOfLaterTurnsReachesTheStoreThoughItsImageWasKept)
{
    ManualScheduler scheduler;
    SpinnerOnRow scene(scheduler);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QCoreApplication::processEvents();

    // Three turns: from the second on, every frame is one kept from the turn before.
    constexpr int frames = 3 * BusySpinnerView::kFrameSteps;
    QImage before = scene.storePixels();
    QList<int> unchanged;
    for (int frame = 1; frame <= frames; ++frame) {
        scheduler.advance(BusySpinnerView::kFrameInterval);
        QCoreApplication::processEvents();
        const QImage now = scene.storePixels();
        if (now == before)
            unchanged.append(frame);
        before = now;
    }
    EXPECT_EQ(scene.spinner->directFrames(), frames) << "one frame at each tick";
    EXPECT_TRUE(unchanged.isEmpty()) << "the ring stood still at " << unchanged.size() << " frames, the first "
                                     << unchanged.value(0);
}

TEST(BusySpinnerView, FramesRepaintTheRegularWayWhereTheStoreCannotBeTrusted)
{
    ManualScheduler scheduler;
    SpinnerOnRow scene(scheduler);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QCoreApplication::processEvents();
    const auto nextFrameIsDirect = [&] {
        const int before = scene.spinner->directFrames();
        scheduler.advance(BusySpinnerView::kFrameInterval);
        QCoreApplication::processEvents();
        return scene.spinner->directFrames() > before;
    };
    ASSERT_TRUE(nextFrameIsDirect());

    // Moved: the kept pixels lay elsewhere; the regular paint at the new place keeps them again.
    scene.spinner->move(20, 6);
    EXPECT_FALSE(nextFrameIsDirect());
    EXPECT_TRUE(nextFrameIsDirect());

    // Something over the ring: every frame repaints the regular way while it stays.
    auto* cover = new QWidget(&scene.window);
    cover->setGeometry(QRect(scene.spinner->mapTo(&scene.window, QPoint(4, 4)), QSize(10, 10)));
    cover->show();
    EXPECT_FALSE(nextFrameIsDirect());
    EXPECT_FALSE(nextFrameIsDirect());
    delete cover;
    // Its going repaints beneath the ring: one regular frame may follow, then they are direct again.
    QCoreApplication::processEvents();
    nextFrameIsDirect();
    EXPECT_TRUE(nextFrameIsDirect());

    // Half clipped by its row.
    scene.spinner->move(54, 6);
    EXPECT_FALSE(nextFrameIsDirect());
    EXPECT_FALSE(nextFrameIsDirect());

    // Wholly out of sight: nothing is painted and no frame timer runs, still turning; in sight
    // again, the frames go on where the turn stands.
    scene.spinner->move(70, 6);
    QCoreApplication::processEvents();
    SpinnerPaintLog log(scheduler);
    scene.spinner->installEventFilter(&log);
    const int rowPaints = scene.row->paints;
    EXPECT_FALSE(nextFrameIsDirect());
    EXPECT_FALSE(nextFrameIsDirect());
    EXPECT_TRUE(log.times.isEmpty());
    EXPECT_EQ(scene.row->paints, rowPaints);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_TRUE(scene.spinner->isAnimating());
    scheduler.advance(Duration(500));
    scene.spinner->move(20, 6);
    QCoreApplication::processEvents();
    EXPECT_EQ(scheduler.pendingCount(), 1);
    const double turn = std::fmod(scheduler.clock().monotonic().count() / 1600.0, 1.0);
    EXPECT_NEAR(scene.spinner->angle(), 2 * std::numbers::pi * turn, 0.2);
    nextFrameIsDirect();
    EXPECT_TRUE(nextFrameIsDirect());
}

TEST(BusySpinnerView, AChangeThatStacksAWidgetOverTheRingStopsItsDirectFrames)
{
    // Each change puts an opaque widget over part of the ring without a paint of the ring (the
    // part under it is not painted, the rest is not dirty), so only a fresh look at the widget
    // tree can tell that a frame put straight into the store would draw over it.
    struct Case {
        const char* name;
        QWidget* (*prepare)(SpinnerOnRow& scene);
        void (*change)(SpinnerOnRow& scene, QWidget* cover);
    };
    // Over the ring's lower right quarter, in the window's coordinates.
    static constexpr QRect kOver(56, 20, 10, 10);
    const Case cases[] = {
        {"a sibling of its row raised",
         [](SpinnerOnRow& scene) {
             QWidget* cover = makeOpaque(&scene.window, kOver);
             cover->lower();
             return cover;
         },
         [](SpinnerOnRow&, QWidget* cover) { cover->raise(); }},
        {"a hidden sibling of its row shown",
         [](SpinnerOnRow& scene) {
             QWidget* cover = makeOpaque(&scene.window, kOver);
             cover->hide();
             return cover;
         },
         [](SpinnerOnRow&, QWidget* cover) { cover->show(); }},
        {"a sibling of its row moved over it",
         [](SpinnerOnRow& scene) { return makeOpaque(&scene.window, QRect(0, 0, 10, 10)); },
         [](SpinnerOnRow&, QWidget* cover) { cover->move(kOver.topLeft()); }},
        {"a sibling of its row grown over it",
         [](SpinnerOnRow& scene) { return makeOpaque(&scene.window, QRect(40, 20, 10, 10)); },
         [](SpinnerOnRow&, QWidget* cover) { cover->resize(26, 10); }},
        {"a hidden sibling in its row shown",
         [](SpinnerOnRow& scene) {
             QWidget* cover = makeOpaque(scene.row, kOver.translated(-scene.row->pos()));
             cover->hide();
             return cover;
         },
         [](SpinnerOnRow&, QWidget* cover) { cover->show(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualScheduler scheduler;
        SpinnerOnRow scene(scheduler);
        QWidget* cover = c.prepare(scene);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
        QCoreApplication::processEvents();
        const auto nextFrameIsDirect = [&] {
            const int before = scene.spinner->directFrames();
            scheduler.advance(BusySpinnerView::kFrameInterval);
            QCoreApplication::processEvents();
            return scene.spinner->directFrames() > before;
        };
        nextFrameIsDirect();
        ASSERT_TRUE(nextFrameIsDirect()) << "nothing over the ring yet";

        c.change(scene, cover);
        QCoreApplication::processEvents();
        EXPECT_FALSE(nextFrameIsDirect());
        EXPECT_FALSE(nextFrameIsDirect());
        // The store holds what a paint of the whole window gives: the cover over the ring.
        const QImage afterFrames = scene.storePixels();
        scene.window.repaint();
        EXPECT_EQ(afterFrames, scene.storePixels());
        EXPECT_EQ(afterFrames.pixelColor(10, 10).rgb(), QColor(250, 20, 20).rgb());
    }
}

TEST(BusySpinnerView, ARingMadeAnewDrawsNoImagesAndShowsTheFramesOfTheRingBefore)
{
    ManualScheduler scheduler;
    QWidget window;
    window.resize(80, 20);
    auto* first = new BusySpinnerView(scheduler, false, &window);
    first->setGeometry(0, 0, 12, 12);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // One whole turn of the first ring, each step as a regular paint shows it.
    QHash<int, QImage> shown;
    for (int frame = 0; frame <= BusySpinnerView::kFrameSteps; ++frame) {
        scheduler.advance(BusySpinnerView::kFrameInterval);
        QCoreApplication::processEvents();
        shown.insert(BusySpinnerView::stepOf(first->angle()), first->grab().toImage());
    }
    ASSERT_EQ(shown.size(), BusySpinnerView::kFrameSteps);
    const int drawn = BusySpinnerView::ringDrawings();

    // The ring of a row made again, started a little later: every frame of its turn, regular or
    // straight into the store, comes from the images already drawn and looks the same.
    delete first;
    auto* again = new BusySpinnerView(scheduler, false, &window);
    again->setGeometry(30, 0, 12, 12);
    again->show();
    scheduler.advance(Duration(20));
    QCoreApplication::processEvents();
    QSet<int> compared;
    for (int frame = 0; frame <= BusySpinnerView::kFrameSteps; ++frame) {
        scheduler.advance(BusySpinnerView::kFrameInterval);
        QCoreApplication::processEvents();
        const int step = BusySpinnerView::stepOf(again->angle());
        EXPECT_EQ(again->grab().toImage(), shown.value(step)) << "step " << step;
        compared.insert(step);
    }
    EXPECT_EQ(compared.size(), BusySpinnerView::kFrameSteps);
    EXPECT_GT(again->directFrames(), 0);
    EXPECT_EQ(BusySpinnerView::ringDrawings(), drawn) << "a ring like one drawn before draws nothing";

    // Other colours are other images.
    auto* dark = new BusySpinnerView(scheduler, true, &window);
    dark->setGeometry(50, 0, 12, 12);
    dark->show();
    scheduler.advance(BusySpinnerView::kFrameInterval);
    QCoreApplication::processEvents();
    const QImage darkImage = dark->grab().toImage();
    EXPECT_GT(BusySpinnerView::ringDrawings(), drawn);
    EXPECT_NE(darkImage, shown.value(BusySpinnerView::stepOf(dark->angle())));
}
