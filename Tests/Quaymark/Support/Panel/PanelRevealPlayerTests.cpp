#include "Support/Panel/PanelRevealPlayer.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace quaymark {
namespace {

using CenteredPanelMotion::ButterflySide;

// A window-like host with a panel of 420 x 600 at (40, 20): a blue surface, and a content view
// whose left half is red and right half green.
class RevealPlayerTestSurface final : public PanelRevealSurface {
public:
    explicit RevealPlayerTestSurface(bool withContent)
    {
        host.resize(500, 660);
        if (!withContent)
            return;
        content = new QWidget(&host);
        content->setGeometry(panel);
        for (int i = 0; i < 2; ++i) {
            auto* half = new QWidget(content);
            half->setAutoFillBackground(true);
            QPalette palette = half->palette();
            palette.setColor(QPalette::Window, i == 0 ? QColor(220, 0, 0) : QColor(0, 200, 0));
            half->setPalette(palette);
            half->setGeometry(i * 210, 0, 210, 600);
        }
    }
    QWidget* revealHost() override { return &host; }
    QRect revealPanelRect() const override { return panel; }
    QPixmap revealBackgroundSnapshot() override
    {
        QPixmap picture(panel.size());
        picture.fill(QColor(0, 0, 230));
        return picture;
    }
    QWidget* revealContent() const override { return content; }
    void setRevealPresentationActive(bool active) override
    {
        m_active = active;
        if (content)
            content->setVisible(!active);
    }
    bool isRevealPresentationActive() const override { return m_active; }

    QWidget host;
    QRect panel{40, 20, 420, 600};
    QWidget* content = nullptr;

private:
    bool m_active = false;
};

class PanelRevealPlayerTest : public ::testing::Test {
protected:
    // Moves the clock to `ms` after the start and the animation to that moment.
    void at(int ms)
    {
        scheduler.advance(Duration(ms) - elapsed);
        elapsed = Duration(ms);
        player.animator().step();
    }
    void startClock() { elapsed = Duration(0); }
    std::function<void()> counting(int& count)
    {
        return [&count] { ++count; };
    }
    QSizeF panelSize() const { return QSizeF(surface.panel.size()); }
    // Both transforms put the wing's corners and centre at the same places, within `pixels`.
    void expectPlacesNear(const QTransform& actual, const QTransform& expected, double pixels)
    {
        const QSizeF wing(panelSize().width() / 2, panelSize().height());
        for (QPointF point : {QPointF(0, 0), QPointF(wing.width(), 0), QPointF(0, wing.height()),
                              QPointF(wing.width(), wing.height()), QPointF(wing.width() / 2, wing.height() / 2)}) {
            const QPointF a = actual.map(point), e = expected.map(point);
            EXPECT_NEAR(a.x(), e.x(), pixels) << point.x() << "," << point.y();
            EXPECT_NEAR(a.y(), e.y(), pixels) << point.x() << "," << point.y();
        }
    }
    QImage grabHost()
    {
        QImage image(surface.host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        player.overlay()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }
    void keepGrab(const QImage& image, const char* name)
    {
        const QByteArray folder = qgetenv("QUAYMARK_GRAB_DIR");
        if (!folder.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
    }

    ManualScheduler scheduler;
    PanelRevealPlayer player{scheduler, [] { return true; }};
    RevealPlayerTestSurface surface{true};
    Duration elapsed{0};
};

TEST_F(PanelRevealPlayerTest, ASideShowOrHideLastsTheDistanceLeftTimesTheStylesRate)
{
    struct Case {
        PanelAnimationStyle style;
        int showMs;
    };
    const Case cases[] = {{PanelAnimationStyle::hinge, 520},
                          {PanelAnimationStyle::hingeInward, 520},
                          {PanelAnimationStyle::magnetic, 520},
                          {PanelAnimationStyle::reveal, 460}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(toRaw(c.style)));
        ASSERT_TRUE(player.canPlay(c.style));
        player.prepareHidden(surface, c.style);
        EXPECT_DOUBLE_EQ(player.fromTime(), 0);
        EXPECT_DOUBLE_EQ(player.toTime(), 0);
        int shown = 0;
        player.animate(surface, c.style, true, counting(shown));
        startClock();
        EXPECT_NEAR(player.duration(), c.showMs / 1000.0, 1e-12);
        at(c.showMs - 4);
        EXPECT_TRUE(player.isAnimating());
        EXPECT_EQ(shown, 0);
        at(c.showMs + 16);
        EXPECT_FALSE(player.isAnimating());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(player.overlay(), nullptr);
        EXPECT_TRUE(surface.content->isVisibleTo(&surface.host));

        int hidden = 0;
        player.animate(surface, c.style, false, counting(hidden));
        startClock();
        EXPECT_NEAR(player.duration(), 0.12, 1e-12);
        at(116);
        EXPECT_TRUE(player.isAnimating());
        at(140);
        EXPECT_EQ(hidden, 1);
        EXPECT_DOUBLE_EQ(player.toTime(), 0);

        // A show while shown: the shortest animation, whose completion comes a frame later.
        player.finishImmediately();
        int again = 0;
        player.animate(surface, c.style, true, counting(again));
        startClock();
        EXPECT_DOUBLE_EQ(player.duration(), 0.001);
        EXPECT_EQ(again, 0);
        at(16);
        EXPECT_EQ(again, 1);
    }
}

TEST_F(PanelRevealPlayerTest, AReversalMidWayStartsWhereTheShowStoodAndEndsHidden)
{
    const PanelAnimationStyle style = PanelAnimationStyle::hinge;
    const auto& profile = *PanelRevealMotion::profile(PanelRevealMotion::profiles(), style);
    player.prepareHidden(surface, style);
    int shown = 0;
    int hidden = 0;
    player.animate(surface, style, true, counting(shown));
    startClock();
    at(260);
    const auto before = player.currentFrame();
    ASSERT_TRUE(before.has_value());
    EXPECT_NEAR(before->time, 0.5, 1e-9);

    player.animate(surface, style, false, counting(hidden));
    startClock();
    EXPECT_NEAR(player.fromTime(), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(player.toTime(), 0);
    EXPECT_NEAR(player.duration(), 0.06, 1e-9);
    // No jump: the hide's first frame is the show's last one.
    const auto turned = player.currentFrame();
    ASSERT_TRUE(turned.has_value());
    EXPECT_NEAR(turned->time, 0.5, 1e-9);
    EXPECT_EQ(turned->sample, before->sample);
    EXPECT_EQ(turned->sample, profile.sample(0.5));
    // Half-way through the hide: the profile's keyframes from 0.5 down to 0, at a share of 0.5.
    at(30);
    const auto middle = player.currentFrame();
    ASSERT_TRUE(middle.has_value());
    EXPECT_NEAR(middle->time, 0.25, 1e-9);
    EXPECT_EQ(middle->sample,
              PanelPresentationTimeline::sampleKeyframes(PanelPresentationTimeline::keyframes(profile, 0.5, 0), 0.5));
    at(80);
    EXPECT_FALSE(player.isAnimating());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(shown, 0) << "the superseded show never completes";
    at(1000);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(hidden, 1);

    // The next show starts from hidden and takes the full time.
    player.animate(surface, style, true, counting(shown));
    EXPECT_DOUBLE_EQ(player.fromTime(), 0);
    EXPECT_NEAR(player.duration(), 0.52, 1e-12);
    ASSERT_TRUE(player.currentFrame().has_value());
    EXPECT_EQ(player.currentFrame()->sample, profile.sample(0));
}

TEST_F(PanelRevealPlayerTest, AnAnimationSupersededByAnyStartOrFinishNeverCompletes)
{
    struct Case {
        const char* name;
        std::function<void(PanelRevealPlayer&, PanelRevealSurface&)> supersede;
    };
    const Case cases[] = {
        {"finish at once", [](PanelRevealPlayer& p, PanelRevealSurface&) { p.finishImmediately(); }},
        {"a hide", [](PanelRevealPlayer& p, PanelRevealSurface& s) { p.animate(s, PanelAnimationStyle::hinge, false, {}); }},
        {"a curtain",
         [](PanelRevealPlayer& p, PanelRevealSurface& s) {
             p.animateCenteredCurtain(s, false, CenteredPanelAnimationStyle::curtain, {});
         }},
        {"a butterfly",
         [](PanelRevealPlayer& p, PanelRevealSurface& s) {
             p.animateCenteredButterfly(s, false, CenteredPanelAnimationStyle::butterfly, {});
         }},
        {"a hidden start pose",
         [](PanelRevealPlayer& p, PanelRevealSurface& s) { p.prepareHidden(s, CenteredPanelAnimationStyle::curtain); }},
    };
    const std::function<void(PanelRevealPlayer&, PanelRevealSurface&, std::function<void()>)> starts[] = {
        [](PanelRevealPlayer& p, PanelRevealSurface& s, std::function<void()> done) {
            p.prepareHidden(s, PanelAnimationStyle::magnetic);
            p.animate(s, PanelAnimationStyle::magnetic, true, std::move(done));
        },
        [](PanelRevealPlayer& p, PanelRevealSurface& s, std::function<void()> done) {
            p.animateCenteredButterfly(s, true, CenteredPanelAnimationStyle::butterfly, std::move(done));
        },
        [](PanelRevealPlayer& p, PanelRevealSurface& s, std::function<void()> done) {
            p.animateCenteredCurtain(s, true, CenteredPanelAnimationStyle::curtain, std::move(done));
        },
    };
    for (const Case& c : cases) {
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(::testing::Message() << c.name << " over start " << s);
            player.finishImmediately();
            int stale = 0;
            starts[s](player, surface, counting(stale));
            const auto started = player.generation();
            at(int(elapsed.count()) + 48);
            ASSERT_TRUE(player.isAnimating());
            c.supersede(player, surface);
            EXPECT_GT(player.generation(), started);
            at(int(elapsed.count()) + 2000);
            EXPECT_EQ(stale, 0);
            EXPECT_FALSE(player.isAnimating());
        }
    }
}

TEST_F(PanelRevealPlayerTest, TheCurtainFadesTheWholePanelWithAnEaseOut)
{
    struct Case {
        bool shown;
        int ms;
        double eased; // ease-out (0, 0, 0.58, 1) at ms / length, worked out separately
    };
    const Case cases[] = {{true, 55, 0.3781381},  {true, 110, 0.6846432}, {true, 165, 0.9065353},
                          {false, 33, 0.3083661}, {false, 66, 0.5708802}, {false, 132, 0.937718}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.shown ? "show " : "hide ") << c.ms);
        if (c.shown) {
            player.prepareHidden(surface, CenteredPanelAnimationStyle::curtain);
            ASSERT_NE(player.overlay(), nullptr);
            EXPECT_DOUBLE_EQ(player.overlay()->opacity(), 0) << "hidden means transparent";
        } else {
            player.finishImmediately();
        }
        int done = 0;
        player.animateCenteredCurtain(surface, c.shown, CenteredPanelAnimationStyle::curtain, counting(done));
        startClock();
        EXPECT_DOUBLE_EQ(player.duration(), c.shown ? 0.22 : 0.165);
        at(c.ms);
        SnapshotOverlay* overlay = player.overlay();
        ASSERT_NE(overlay, nullptr);
        const double opacity = c.shown ? c.eased : 1 - c.eased;
        EXPECT_NEAR(overlay->opacity(), opacity, 1e-6);
        EXPECT_NEAR(player.currentFrame()->sample.opacity, opacity, 1e-6);
        EXPECT_TRUE(overlay->transform().isIdentity());
        EXPECT_EQ(overlay->clip(), std::optional(QRectF(surface.panel))) << "nothing of the panel is cut";
        ASSERT_EQ(overlay->layers().size(), 2);
        EXPECT_DOUBLE_EQ(overlay->layers()[1].opacity, 1);
        at(300);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(player.overlay(), nullptr);
    }
}

TEST_F(PanelRevealPlayerTest, TheButterflyTurnsTwoWingsAndShowsTheSurfaceOnlyThroughTheirOutline)
{
    player.prepareHidden(surface, CenteredPanelAnimationStyle::butterfly);
    ASSERT_NE(player.overlay(), nullptr);
    EXPECT_FALSE(surface.content->isVisibleTo(&surface.host));
    const auto expectPose = [&](double p, const char* where) {
        SCOPED_TRACE(where);
        const auto& layers = player.overlay()->layers();
        ASSERT_EQ(layers.size(), 3);
        ASSERT_TRUE(layers[0].shape.has_value());
        const QList<QPolygonF> outline = layers[0].shape->toSubpathPolygons();
        ASSERT_EQ(outline.size(), 2);
        const QPolygonF leftOutline = CenteredPanelMotion::wingOutline(ButterflySide::left, panelSize(), p);
        EXPECT_NEAR(outline[0].boundingRect().left(), leftOutline.boundingRect().left(), 0.5);
        EXPECT_NEAR(outline[0].boundingRect().top(), leftOutline.boundingRect().top(), 0.5);
        for (int i = 1; i <= 2; ++i) {
            const ButterflySide side = i == 1 ? ButterflySide::left : ButterflySide::right;
            ASSERT_TRUE(layers[i].transform.has_value());
            const QTransform expected = CenteredPanelMotion::wingPlacement(
                                            side, panelSize(), CenteredPanelMotion::wingPose(side, panelSize(), p))
                                            .toQTransform();
            expectPlacesNear(*layers[i].transform, expected, 0.25);
            EXPECT_EQ(layers[i].picture.deviceIndependentSize(), QSizeF(210, 600));
        }
    };
    expectPose(0, "prepared hidden");

    int shown = 0;
    player.animateCenteredButterfly(surface, true, CenteredPanelAnimationStyle::butterfly, counting(shown));
    startClock();
    EXPECT_DOUBLE_EQ(player.duration(), 0.3);
    // The Bézier (0.3, 0.65) (0.25, 1.0) at 0.1, 0.25 and 0.5 of the time, worked out separately.
    const std::pair<int, double> showFrames[] = {{30, 0.2337297}, {75, 0.6010254}, {150, 0.9012345}};
    for (const auto& [ms, p] : showFrames) {
        at(ms);
        EXPECT_NEAR(player.currentFrame()->sample.progress, p, 1e-6) << ms;
        expectPose(p, "showing");
    }
    at(320);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(player.overlay(), nullptr);
    EXPECT_TRUE(surface.content->isVisibleTo(&surface.host));

    int hidden = 0;
    player.animateCenteredButterfly(surface, false, CenteredPanelAnimationStyle::butterfly, counting(hidden));
    startClock();
    expectPose(1, "a hide starts flat");
    at(75);
    EXPECT_NEAR(player.currentFrame()->sample.progress, 1 - 0.6010254, 1e-6);
    expectPose(1 - 0.6010254, "hiding");
    at(320);
    EXPECT_EQ(hidden, 1);
}

TEST_F(PanelRevealPlayerTest, WithoutAContentViewTheWingsCarryThePanelItselfAndNoOutline)
{
    RevealPlayerTestSurface bare(false);
    player.prepareHidden(bare, CenteredPanelAnimationStyle::butterfly);
    ASSERT_NE(player.overlay(), nullptr);
    const auto& layers = player.overlay()->layers();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_FALSE(layers[0].shape.has_value());
    EXPECT_TRUE(layers[0].transform.has_value());
    EXPECT_TRUE(layers[1].transform.has_value());

    // An empty panel can play nothing: the completion runs before the call returns.
    bare.panel = QRect(40, 20, 0, 600);
    for (bool butterfly : {true, false}) {
        int done = 0;
        if (butterfly)
            player.animateCenteredButterfly(bare, true, CenteredPanelAnimationStyle::butterfly, counting(done));
        else
            player.animateCenteredCurtain(bare, true, CenteredPanelAnimationStyle::curtain, counting(done));
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(player.isAnimating());
        EXPECT_EQ(player.overlay(), nullptr);
    }
}

TEST_F(PanelRevealPlayerTest, MidFrameGrabsShowTheWingsInPerspectiveAndTheFade)
{
    // The butterfly a quarter of its time in (progress about 0.6).
    player.prepareHidden(surface, CenteredPanelAnimationStyle::butterfly);
    player.animateCenteredButterfly(surface, true, CenteredPanelAnimationStyle::butterfly, {});
    startClock();
    at(75);
    const QImage wings = grabHost();
    keepGrab(wings, "butterfly-mid.png");
    const QPoint origin = surface.panel.topLeft();
    const double p = player.currentFrame()->sample.progress;
    const QPolygonF left = CenteredPanelMotion::wingOutline(ButterflySide::left, panelSize(), p);
    const double hingeTop = left.front().y();
    ASSERT_GT(hingeTop, 20) << "the hinge is shortened";
    // Above the hinge's top, nothing; on the wings, the content's two halves.
    EXPECT_EQ(qAlpha(wings.pixel(origin + QPoint(210, int(hingeTop) - 8))), 0);
    EXPECT_EQ(wings.pixelColor(origin + QPoint(200, 300)), QColor(220, 0, 0));
    EXPECT_EQ(wings.pixelColor(origin + QPoint(220, 300)), QColor(0, 200, 0));
    // The outer edges come nearer: the left wing's edge stands in from the panel's left side.
    const double outer = left[21].x();
    ASSERT_GT(outer, 2);
    EXPECT_EQ(qAlpha(wings.pixel(origin + QPoint(int(outer) - 2, 300))), 0);
    EXPECT_EQ(wings.pixelColor(origin + QPoint(int(outer) + 3, 300)), QColor(220, 0, 0));
    player.finishImmediately();

    // The curtain half-way through its show: the whole panel at the eased opacity.
    player.prepareHidden(surface, CenteredPanelAnimationStyle::curtain);
    player.animateCenteredCurtain(surface, true, CenteredPanelAnimationStyle::curtain, {});
    startClock();
    at(110);
    const QImage faded = grabHost();
    keepGrab(faded, "curtain-mid.png");
    const int alpha = int(std::lround(0.6846432 * 255));
    for (QPoint at : {QPoint(5, 5), QPoint(200, 300), QPoint(400, 590)})
        EXPECT_NEAR(qAlpha(faded.pixel(origin + at)), alpha, 2) << at.x() << "," << at.y();
    EXPECT_EQ(qAlpha(faded.pixel(origin - QPoint(5, 5))), 0) << "outside the panel";
}

} // namespace
} // namespace quaymark
