#include "Ordering/ReorderDragZone.hpp"
#include "Ordering/ReorderSwapGate.hpp"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <memory>

using namespace quaymark;

namespace {

using Zone = ReorderDragZone<QString>;

struct SwapGateCase {
    const char* name;
    std::optional<QPointF> last;
    QPointF pointer;
    bool allows;
};

TEST(ReorderSwapGate, ASwapNeedsMoreThanTwoPointsOfTravelSinceTheLast)
{
    const SwapGateCase cases[] = {
        {"before the first swap", std::nullopt, {0, 0}, true},
        {"at the same place", QPointF(10, 10), {10, 10}, false},
        {"two points along x", QPointF(10, 10), {12, 10}, false},
        {"diagonal within two", QPointF(10, 10), {11.4, 11.4}, false},
        {"diagonal just past two", QPointF(10, 10), {11.5, 11.5}, true},
        {"just past two along y", QPointF(10, 10), {10, 7.9}, true},
        {"far away", QPointF(10, 10), {200, -40}, true},
    };
    for (const SwapGateCase& c : cases) {
        ReorderSwapGate::lastSwapMouse = c.last;
        EXPECT_EQ(ReorderSwapGate::allows(c.pointer), c.allows) << c.name;
    }
    ReorderSwapGate::recordSwap({5, 5});
    EXPECT_EQ(ReorderSwapGate::lastSwapMouse, QPointF(5, 5));
    ReorderSwapGate::lastSwapMouse.reset();
}

TEST(ReorderDragZone, ANewZoneIsEmpty)
{
    const Zone zone;
    EXPECT_TRUE(zone.views.isEmpty());
    EXPECT_FALSE(zone.dragged.has_value());
    EXPECT_FALSE(zone.handlers.has_value());
    EXPECT_EQ(zone.imageOffset, QPointF());
    EXPECT_EQ(zone.imageSize, QSizeF());
    EXPECT_EQ(zone.anyWindow, nullptr);
}

TEST(ReorderDragZone, ViewsAreHeldWeaklyAndLookedUpOnlyWhileInAWindow)
{
    Zone zone;
    auto first = std::make_unique<QObject>();
    QObject second;
    ASSERT_TRUE(zone.registerView(QStringLiteral("a"), first.get()));
    ASSERT_TRUE(zone.registerView(QStringLiteral("a"), first.get())); // once only
    ASSERT_TRUE(zone.registerView(QStringLiteral("b"), &second));
    EXPECT_EQ(zone.views.value(QStringLiteral("a")).size(), 1);
    EXPECT_EQ(zone.view(QStringLiteral("a")), first.get());

    QObject* outside = &second;
    zone.isInWindow = [&outside](const QObject* view) { return view != outside; };
    EXPECT_EQ(zone.view(QStringLiteral("b")), nullptr);
    EXPECT_EQ(zone.target([](const QObject*) { return true; }), QStringLiteral("a"));

    first.reset();
    EXPECT_EQ(zone.view(QStringLiteral("a")), nullptr);
    EXPECT_FALSE(zone.target([](const QObject*) { return true; }).has_value());

    outside = nullptr;
    zone.unregisterView(QStringLiteral("b"), &second);
    EXPECT_FALSE(zone.views.contains(QStringLiteral("b")));
}

TEST(ReorderDragZone, TheRegistryIsBounded)
{
    Zone zone;
    std::vector<std::unique_ptr<QObject>> objects;
    for (qsizetype i = 0; i < Zone::kMaximumViewsPerID + 1; ++i)
        objects.push_back(std::make_unique<QObject>());
    for (qsizetype i = 0; i < Zone::kMaximumViewsPerID; ++i)
        EXPECT_TRUE(zone.registerView(QStringLiteral("a"), objects[std::size_t(i)].get()));
    EXPECT_FALSE(zone.registerView(QStringLiteral("a"), objects.back().get()));

    QObject shared;
    for (qsizetype i = 1; i < Zone::kMaximumIDs; ++i)
        ASSERT_TRUE(zone.registerView(QString::number(i), &shared));
    EXPECT_FALSE(zone.registerView(QStringLiteral("one too many"), &shared));
    // A view that went makes room again.
    objects.clear();
    EXPECT_TRUE(zone.registerView(QStringLiteral("one too many"), &shared));
}

TEST(ReorderDragZone, ReleaseRunsTheDropsActionThenTheLandingAndCancelRestores)
{
    QStringList calls;
    Zone::Handlers handlers;
    handlers.moved = [&calls](const std::optional<QString>& over) { calls << QStringLiteral("moved:") + over.value_or("-"); };
    handlers.drop = [&calls]() -> std::function<void()> {
        calls << QStringLiteral("drop asked");
        return [&calls] { calls << QStringLiteral("drop action"); };
    };
    handlers.restore = [&calls] { calls << QStringLiteral("restore"); };
    handlers.landing = [&calls] { calls << QStringLiteral("landing"); };

    Zone zone;
    zone.move(QStringLiteral("x")); // no drag: nothing
    zone.begin(QStringLiteral("a"), handlers);
    zone.move(QStringLiteral("b"));
    zone.move(std::nullopt);
    zone.release();
    EXPECT_FALSE(zone.isDragging());
    zone.release(); // ended: nothing more
    EXPECT_EQ(calls, (QStringList{"moved:b", "moved:-", "drop asked", "drop action", "landing"}));

    calls.clear();
    zone.begin(QStringLiteral("a"), handlers);
    zone.cancel();
    zone.cancel();
    EXPECT_EQ(calls, (QStringList{"restore", "landing"}));
}

} // namespace
