#include "Services/WindowPreviews/WindowPreviewDrawerPlacementModel.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

RunningAppInfo wpdPlacementApp(const QString& id, qint32 pid)
{
    RunningAppInfo app;
    app.id = id;
    app.pid = pid;
    return app;
}

HorizontalAppHoverAction wpdPlacementAction(const QString& id, std::function<void()> run = {})
{
    HorizontalAppHoverAction a;
    a.id = id;
    a.help = id;
    a.role = HorizontalAppHoverAction::Role::quit;
    a.kind = HorizontalAppHoverAction::Symbol{QStringLiteral("xmark")};
    a.action = std::move(run);
    return a;
}

class WindowPreviewPlacementTest : public ::testing::Test {
protected:
    void target(const QRectF& icon, const RunningAppInfo& app)
    {
        model.transitIconFrame = icon;
        model.transitApp = app;
        model.commitPreparedFrame();
    }

    ManualScheduler scheduler;
    WindowPreviewDrawerPlacementModel model{scheduler};
};

TEST_F(WindowPreviewPlacementTest, CommitPublishesOnlyChanges)
{
    QSignalSpy apps(&model, &WindowPreviewDrawerPlacementModel::appChanged);
    QSignalSpy icons(&model, &WindowPreviewDrawerPlacementModel::iconFrameChanged);
    QSignalSpy titles(&model, &WindowPreviewDrawerPlacementModel::titleChanged);
    model.transitTitleProvider = [] { return std::optional<QString>(QStringLiteral("Mail")); };
    target({20, 600, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 10));
    EXPECT_EQ(model.title(), QStringLiteral("Mail"));
    EXPECT_EQ(model.iconFrame(), QRectF(20, 600, 40, 40));

    // The same target again: nothing is republished.
    target({20, 600, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 10));
    EXPECT_EQ(apps.count(), 1);
    EXPECT_EQ(icons.count(), 1);
    EXPECT_EQ(titles.count(), 1);

    // The application relaunched: replaced, and the empty-Trash confirmation closes.
    model.setConfirmingEmptyTrash(true);
    target({20, 600, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 11));
    EXPECT_EQ(apps.count(), 2);
    EXPECT_EQ(model.app()->pid, 11);
    EXPECT_FALSE(model.isConfirmingEmptyTrash());
}

TEST_F(WindowPreviewPlacementTest, ActionsWithOnlyNewFunctionsAreNotRepublished)
{
    QSignalSpy actions(&model, &WindowPreviewDrawerPlacementModel::actionsChanged);
    model.transitActionsProvider = [] { return QList{wpdPlacementAction(QStringLiteral("quit"), [] {})}; };
    target({20, 600, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 10));
    ASSERT_EQ(actions.count(), 1);
    model.refreshActions();
    EXPECT_EQ(actions.count(), 1);

    // A different kind at one position is a change.
    model.actionsProvider = [] {
        auto a = wpdPlacementAction(QStringLiteral("quit"));
        a.kind = HorizontalAppHoverAction::Clear{true, false};
        return QList{a};
    };
    model.refreshActions();
    EXPECT_EQ(actions.count(), 2);
}

TEST_F(WindowPreviewPlacementTest, PerformRunsTheCurrentActionAndRefreshesLater)
{
    int current = 0;
    int stale = 0;
    int providerCalls = 0;
    model.actionsProvider = [&] {
        ++providerCalls;
        return QList{wpdPlacementAction(QStringLiteral("quit"), [&] { ++current; })};
    };
    model.perform(wpdPlacementAction(QStringLiteral("quit"), [&] { ++stale; }));
    EXPECT_EQ(current, 1);
    EXPECT_EQ(stale, 0);
    // An action the provider no longer lists runs its own function.
    model.perform(wpdPlacementAction(QStringLiteral("gone"), [&] { ++stale; }));
    EXPECT_EQ(stale, 1);

    const int before = providerCalls;
    scheduler.advance(seconds(0.39));
    EXPECT_EQ(providerCalls, before);
    scheduler.advance(seconds(0.01));
    EXPECT_EQ(providerCalls, before + 1);
    scheduler.advance(seconds(0.8));
    EXPECT_EQ(providerCalls, before + 2);
    EXPECT_FALSE(model.hasPendingActionRefresh());

    model.perform(wpdPlacementAction(QStringLiteral("quit")));
    model.clear();
    EXPECT_FALSE(model.hasPendingActionRefresh()) << "clear cancels the later refreshes";
}

TEST_F(WindowPreviewPlacementTest, ClearForgetsEverything)
{
    model.transitTitleProvider = [] { return std::optional<QString>(QStringLiteral("Mail")); };
    target({20, 600, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 10));
    model.transitDeadline = 5.0;
    model.frameTransitionProtection = {QRectF(0, 0, 10, 10), QRectF(0, 0, 5, 5)};
    model.clear();
    EXPECT_FALSE(model.app());
    EXPECT_FALSE(model.iconFrame());
    EXPECT_TRUE(model.title().isEmpty());
    EXPECT_FALSE(model.transitDeadline);
    EXPECT_FALSE(model.transitApp);
    EXPECT_FALSE(model.titleProvider);
    EXPECT_FALSE(model.frameTransitionProtection.isActive());
}

TEST_F(WindowPreviewPlacementTest, NoIconNoProtection)
{
    EXPECT_FALSE(model.protectsTransit({400, 400}, QRectF(376, 300, 260, 400), 1.0));
}

// Icon (20, 600, 40, 40), drawer (376, 438, 260, 202): the corridor runs from x 48 to 388, y 588 to 652.
TEST_F(WindowPreviewPlacementTest, CorridorGrantsOneStretchPerDeparture)
{
    target({20, 600, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 10));
    const QRectF drawer{376, 438, 260, 202};
    const QPointF icon{40, 620};
    const QPointF corridor{200, 620};
    const QPointF inDrawer{500, 500};
    const double t = 100;

    struct Step {
        QPointF mouse;
        double at;
        bool protectedThen;
    };
    const Step steps[] = {
        {icon, t - 0.1, true},
        {corridor, t, true},           // armed until t + 0.35
        {corridor, t + 0.34, true},
        {inDrawer, t + 0.2, true},     // in the drawer: spent
        {corridor, t + 0.25, false},   // the corridor protects no more
        {icon, t + 1, true},           // over the icon: disarmed
        {corridor, t + 2, true},       // a fresh stretch
        {corridor, t + 2.35, false},   // ended
        {{200, 700}, t + 3, false},    // outside everything
    };
    for (const Step& s : steps)
        EXPECT_EQ(model.protectsTransit(s.mouse, drawer, s.at), s.protectedThen)
            << s.mouse.x() << "," << s.mouse.y() << " at " << s.at - t;
}

TEST_F(WindowPreviewPlacementTest, ShrinkingDrawerKeepsThePointerUntilItLeavesTheOldFrame)
{
    target({20, 900, 40, 40}, wpdPlacementApp(QStringLiteral("A"), 10));
    const QRectF before{0, 0, 508, 600};
    const QRectF after{0, 300, 260, 300};
    model.frameTransitionProtection.update(before, after, {400, 100});
    ASSERT_TRUE(model.frameTransitionProtection.isActive());

    EXPECT_TRUE(model.protectsTransit({450, 50}, after, 1.0)) << "still in the old frame";
    EXPECT_TRUE(model.frameTransitionProtection.isActive());
    EXPECT_TRUE(model.protectsTransit({100, 400}, after, 1.0)) << "in the new frame";
    EXPECT_FALSE(model.frameTransitionProtection.isActive());

    model.frameTransitionProtection.update(before, after, {400, 100});
    EXPECT_FALSE(model.protectsTransit({700, 100}, after, 1.0)) << "left the old frame";
    EXPECT_FALSE(model.frameTransitionProtection.isActive());
}

TEST(WindowPreviewFrameTransitionProtectionTest, SetOnlyWhenShrinkingFromUnderThePointer)
{
    struct Case {
        QRectF current;
        QRectF next;
        QPointF mouse;
        bool active;
    };
    const Case cases[] = {
        {{0, 0, 508, 600}, {0, 300, 260, 300}, {400, 100}, true},
        {{0, 0, 508, 600}, {0, 300, 260, 300}, {100, 400}, false}, // the new frame holds it
        {{0, 0, 508, 600}, {0, 300, 260, 300}, {900, 100}, false}, // was not over the drawer
        {{0, 0, 260, 300}, {0, 0, 508, 600}, {100, 100}, false},   // grows
    };
    for (const Case& c : cases) {
        WindowPreviewFrameTransitionProtection p;
        p.update(c.current, c.next, c.mouse);
        EXPECT_EQ(p.isActive(), c.active) << c.mouse.x() << "," << c.mouse.y();
    }
}

} // namespace
} // namespace quaymark
