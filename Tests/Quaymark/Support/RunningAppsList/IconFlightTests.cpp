#include "Support/RunningAppsList/IconFlight.hpp"

#include "Support/RunningAppsList/IconDragWindow.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cmath>

using namespace quaymark;

namespace {

class IconFlightTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    bool motion = true;

    void SetUp() override { start(); }
    // The flights of a program started with this scheduler: none in the air, nothing pending.
    void start()
    {
        IconFlightEnvironment environment;
        environment.scheduler = &scheduler;
        environment.motionAllowed = [this] { return motion; };
        IconFlight::setEnvironment(environment);
    }
    void TearDown() override
    {
        IconFlight::setEnvironment({});
        IconFlight::observerForTesting = {};
        IconFlight::setEnvironment({});
    }
    static QImage icon()
    {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }
    static IconFlight::Source source(std::optional<QString> path, QString id = "bundle:a")
    {
        return IconFlight::Source{std::move(id), std::move(path), QRectF(0, 0, 40, 40), icon()};
    }
    static QList<IconDragWindow*> flightWindows()
    {
        QList<IconDragWindow*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<IconDragWindow*>(widget); window && window->isVisible())
                windows << window;
        return windows;
    }
};

TEST_F(IconFlightTest, AFlightsEndFrameDurationAndFadeFollowItsKind)
{
    struct Case {
        const char* name;
        QRectF from;
        std::optional<QRectF> to;
        bool intoTarget;
        QRectF end;
        double seconds;
        bool fades;
    };
    const std::vector<Case> cases = {
        {"vanish: 60 % in place", QRectF(0, 0, 64, 64), std::nullopt, false, QRectF(12.8, 12.8, 38.4, 38.4), 0.45, true},
        {"into a target: 40 % of it", QRectF(0, 0, 50, 50), QRectF(500, 0, 50, 50), true, QRectF(515, 15, 20, 20), 0.65, true},
        {"onto a target: the target", QRectF(0, 0, 50, 50), QRectF(500, 0, 50, 50), false, QRectF(500, 0, 50, 50), 0.65, false},
        {"1000 points: limited to 0.75 s", QRectF(0, 0, 10, 10), QRectF(1000, 0, 10, 10), false, QRectF(1000, 0, 10, 10), 0.75, false},
        {"equal centres: 0.45 s", QRectF(0, 0, 10, 10), QRectF(-5, -5, 20, 20), false, QRectF(-5, -5, 20, 20), 0.45, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const IconFlight::Plan plan = IconFlight::plan(entry.from, entry.to, entry.intoTarget);
        EXPECT_NEAR(plan.end.x(), entry.end.x(), 1e-9);
        EXPECT_NEAR(plan.end.y(), entry.end.y(), 1e-9);
        EXPECT_NEAR(plan.end.width(), entry.end.width(), 1e-9);
        EXPECT_NEAR(plan.end.height(), entry.end.height(), 1e-9);
        EXPECT_DOUBLE_EQ(plan.seconds, entry.seconds);
        EXPECT_EQ(plan.fades, entry.fades);
    }
}

TEST_F(IconFlightTest, TheIconFliesInItsOwnWindowOnTheClockAndLandsAtItsEnd)
{
    int landed = 0;
    const QList<IconDragWindow*> before = flightWindows();
    IconFlight::fly(icon(), QRectF(0, 0, 50, 50), QRectF(500, 0, 50, 50), true, [&] { ++landed; });
    QList<IconDragWindow*> added = flightWindows();
    added.removeIf([&](IconDragWindow* window) { return before.contains(window); });
    ASSERT_EQ(added.size(), 1);
    IconDragWindow* window = added.constFirst();
    QPointer<IconDragWindow> guard(window);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(IconFlight::flightCount(), 1);

    scheduler.advance(seconds(0.32));
    EXPECT_EQ(landed, 0);
    EXPECT_GT(window->imageFrame().x(), 0);
    EXPECT_LT(window->imageFrame().x(), 515);
    scheduler.advance(seconds(0.33));
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(window->imageFrame(), QRectF(515, 15, 20, 20));
    EXPECT_NEAR(window->fade(), 0.0, 0.01);
    EXPECT_EQ(IconFlight::flightCount(), 0);
    scheduler.advance(seconds(0.03));
    EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(IconFlightTest, WithoutMotionAZeroWidthFrameOrNoImageTheFlightLandsAtOnce)
{
    struct Case {
        const char* name;
        bool motion;
        QRectF from;
        std::optional<QImage> image;
    };
    const std::vector<Case> cases = {
        {"no motion", false, QRectF(0, 0, 40, 40), icon()},
        {"zero width", true, QRectF(0, 0, 0, 40), icon()},
        {"no image", true, QRectF(0, 0, 40, 40), std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        motion = entry.motion;
        int landed = 0;
        IconFlight::fly(entry.image, entry.from, QRectF(100, 100, 40, 40), false, [&] { ++landed; });
        EXPECT_EQ(landed, 1);
        EXPECT_EQ(IconFlight::flightCount(), 0);
    }
}

TEST_F(IconFlightTest, AFlightToTheMainPanelAsksForItsTileAfterTheTileIsShown)
{
    std::vector<IconFlight::Request> requests;
    IconFlight::observerForTesting = [&](const IconFlight::Request& request) { requests.push_back(request); };
    int asked = 0;
    IconFlight::flyToMainPanel(source("/apps/a.desktop"), true, [&]() -> std::optional<QRectF> {
        ++asked;
        return QRectF(300, 0, 40, 40);
    });
    scheduler.advance(seconds(0.04));
    EXPECT_EQ(asked, 0);
    scheduler.advance(seconds(0.01));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].to, std::optional<QRectF>(QRectF(300, 0, 40, 40)));
    EXPECT_TRUE(requests[0].intoTarget);

    // No tile: the icon vanishes where it was.
    IconFlight::flyToMainPanel(source("/apps/a.desktop"), true, [] { return std::optional<QRectF>(); });
    scheduler.advance(seconds(0.05));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].to, std::nullopt);
    EXPECT_EQ(requests[1].from, QRectF(0, 0, 40, 40));
    IconFlight::landAll();
}

// Paths compare standardised with their letter case: two entries that differ only in case are
// two files here.
TEST_F(IconFlightTest, APendingPinIsTakenOnlyYoungWithAMatchingPath)
{
    struct Case {
        const char* name;
        std::optional<QString> recorded;
        double age;
        QStringList paths;
        bool taken;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"same path through dots and slashes", "/usr/share/applications/a.desktop", 0.5,
         {"/usr/share/./applications/x/../a.desktop/"}, true, false},
        {"other letter case stays", "/usr/share/applications/A.desktop", 0.5, {"/usr/share/applications/a.desktop"}, false, true},
        {"no match stays", "/apps/a.desktop", 0.2, {"/apps/b.desktop"}, false, true},
        {"no path stays", std::nullopt, 0.2, {"/apps/a.desktop"}, false, true},
        {"a second old is cleared", "/apps/a.desktop", 1.0, {"/apps/a.desktop"}, false, false},
        {"1.2 s old is cleared", "/apps/a.desktop", 1.2, {"/apps/a.desktop"}, false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        IconFlight::recordPendingPin(source(entry.recorded));
        scheduler.advance(seconds(entry.age));
        const std::optional<IconFlight::Source> taken = IconFlight::takePendingPin(entry.paths);
        EXPECT_EQ(taken.has_value(), entry.taken);
        EXPECT_EQ(IconFlight::hasPendingPin(), entry.stays);
        start();
        EXPECT_FALSE(IconFlight::hasPendingPin()) << "a new start keeps the last one's pending pin";
    }
}

TEST_F(IconFlightTest, APinIsNotedOnlyFromTheMenuOfThatApplication)
{
    IconFlight::notePendingPin("bundle:a");
    EXPECT_FALSE(IconFlight::hasPendingPin());
    IconFlight::menuSource = source("/apps/b.desktop", "bundle:b");
    IconFlight::notePendingPin("bundle:a");
    EXPECT_FALSE(IconFlight::hasPendingPin());
    IconFlight::notePendingPin("bundle:b");
    const std::optional<IconFlight::Source> taken = IconFlight::takePendingPin({"/apps/b.desktop"});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, "bundle:b");
}

TEST_F(IconFlightTest, AnUnpinIsReadForASecondWithItsStandardisedPath)
{
    IconFlight::vanishFromPinned(std::nullopt, QStringLiteral("/Apps//Editor.desktop"));
    std::optional<IconFlight::PendingUnpin> pending = IconFlight::pendingUnpinTarget();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->path, std::optional<QString>("/Apps/Editor.desktop"));
    EXPECT_EQ(pending->id, std::nullopt);
    scheduler.advance(seconds(0.99));
    EXPECT_TRUE(IconFlight::pendingUnpinTarget());
    scheduler.advance(seconds(0.01));
    EXPECT_FALSE(IconFlight::pendingUnpinTarget());
    EXPECT_FALSE(IconFlight::pendingUnpin); // cleared, not just hidden

    IconFlight::vanishFromPinned(QStringLiteral("quaymark-link:1"), std::nullopt);
    IconFlight::clearPendingUnpin();
    EXPECT_FALSE(IconFlight::pendingUnpinTarget());
}

} // namespace
