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

TEST(ReorderDragZone, ViewsAreHeldWeaklyAndTheNewestLiveOneInAWindowIsUsed)
{
    Zone zone;
    auto first = std::make_unique<QObject>();
    auto again = std::make_unique<QObject>();
    QObject second;
    ASSERT_TRUE(zone.registerView(QStringLiteral("a"), first.get()));
    ASSERT_TRUE(zone.registerView(QStringLiteral("a"), first.get())); // once only
    ASSERT_TRUE(zone.registerView(QStringLiteral("b"), &second));
    EXPECT_EQ(zone.views.value(QStringLiteral("a")).size(), 1);
    EXPECT_EQ(zone.liveView(QStringLiteral("a")), first.get());
    // The element rendered a second time: the newer view is used while it is in a window.
    ASSERT_TRUE(zone.registerView(QStringLiteral("a"), again.get()));
    EXPECT_EQ(zone.liveView(QStringLiteral("a")), again.get());

    QObject* outside = again.get();
    zone.isInWindow = [&outside](const QObject* view) { return view != outside; };
    EXPECT_EQ(zone.liveView(QStringLiteral("a")), first.get());
    outside = &second;
    EXPECT_EQ(zone.liveView(QStringLiteral("b")), nullptr);

    again.reset();
    first.reset();
    EXPECT_EQ(zone.liveView(QStringLiteral("a")), nullptr);
    EXPECT_EQ(zone.registeredIDs(), (QList<QString>{"a", "b"})); // pruned on the next registration
    QObject third;
    zone.registerView(QStringLiteral("c"), &third);
    EXPECT_EQ(zone.registeredIDs(), (QList<QString>{"b", "c"}));

    outside = nullptr;
    zone.unregisterView(QStringLiteral("b"), &second);
    EXPECT_FALSE(zone.views.contains(QStringLiteral("b")));
    EXPECT_EQ(zone.registeredIDs(), (QList<QString>{"c"}));
}

// Registered views with the frames a test gives them; a view without a frame is hidden.
struct ReorderFramedZone {
    ReorderFramedZone()
    {
        zone.frameOnScreen = [this](const QObject* view) { return frames.value(view); };
        zone.windowOf = [this](const QObject* view) -> QObject* { return windows.value(view); };
    }
    QObject* add(const QString& id, std::optional<QRectF> frame)
    {
        objects.push_back(std::make_unique<QObject>());
        QObject* view = objects.back().get();
        frames.insert(view, frame);
        zone.registerView(id, view);
        return view;
    }
    Zone zone;
    std::vector<std::unique_ptr<QObject>> objects;
    QHash<const QObject*, std::optional<QRectF>> frames;
    QHash<const QObject*, QObject*> windows;
};

struct ReorderTargetCase {
    const char* name;
    QPointF point;
    std::optional<QString> expected;
};

TEST(ReorderDragZone, TheTargetIsTheSmallestShownFrameUnderThePoint)
{
    ReorderFramedZone framed;
    framed.add("group", QRectF(0, 0, 300, 100));
    framed.add("inner", QRectF(10, 10, 50, 50));
    framed.add("innermost", QRectF(20, 20, 10, 10));
    framed.add("hidden", std::nullopt);
    framed.add("twin-first", QRectF(400, 0, 40, 40));
    framed.add("twin-second", QRectF(400, 0, 40, 40));
    framed.add("gone", QRectF(0, 0, 5, 5));
    framed.objects.back().reset(); // its view went: never a target, however small

    const ReorderTargetCase cases[] = {
        {"only the group", {200, 50}, QStringLiteral("group")},
        {"inside the inner element", {40, 40}, QStringLiteral("inner")},
        {"inside the innermost", {25, 25}, QStringLiteral("innermost")},
        {"over the gone view's place", {2, 2}, QStringLiteral("group")},
        {"equal areas: the first registered", {410, 10}, QStringLiteral("twin-first")},
        {"between elements", {350, 50}, std::nullopt},
        {"outside everything", {-5, -5}, std::nullopt},
    };
    for (const ReorderTargetCase& c : cases)
        EXPECT_EQ(framed.zone.target(c.point), c.expected) << c.name;
}

struct ReorderLandingCase {
    const char* name;
    std::function<std::optional<QString>()> landing;
    bool landingViewGone;
    QRectF expected;
};

TEST(ReorderDragZone, TheImageLandsWhereItWasGrabbedFromTheLandingElement)
{
    const ReorderLandingCase cases[] = {
        // Grabbed 4 right and 6 below the dragged element's corner, 30 x 20 large.
        {"no landing function: its own place", nullptr, false, QRectF(104, 56, 30, 20)},
        {"a landing function answering none", [] { return std::optional<QString>(); }, false, QRectF(104, 56, 30, 20)},
        {"a named placeholder", [] { return std::optional<QString>("slot"); }, false, QRectF(304, 206, 30, 20)},
        {"the placeholder's view went: centred on the drop", [] { return std::optional<QString>("slot"); }, true,
         QRectF(485, 490, 30, 20)},
    };
    for (const ReorderLandingCase& c : cases) {
        ReorderFramedZone framed;
        QObject window;
        QObject* dragged = framed.add("dragged", QRectF(100, 50, 60, 60));
        framed.add("slot", QRectF(300, 200, 60, 60));
        framed.windows.insert(dragged, &window);
        if (c.landingViewGone)
            framed.objects.back().reset();
        int commits = 0;
        Zone::Handlers handlers;
        handlers.drop = [&commits]() -> std::function<void()> { return [&commits] { ++commits; }; };
        handlers.landing = c.landing;
        framed.zone.begin("dragged", handlers, QRectF(104, 56, 30, 20));
        EXPECT_EQ(framed.zone.imageOffset, QPointF(4, 6)) << c.name;
        EXPECT_EQ(framed.zone.imageSize, QSizeF(30, 20)) << c.name;
        EXPECT_EQ(framed.zone.anyWindow, &window) << c.name;
        const std::optional<Zone::Drop> drop = framed.zone.dropped(QPointF(500, 500));
        ASSERT_TRUE(drop) << c.name;
        EXPECT_EQ(drop->landing, c.expected) << c.name;
        EXPECT_EQ(commits, 0) << c.name; // the action waits for the landing
        drop->commit();
        EXPECT_EQ(commits, 1) << c.name;
    }
}

TEST(ReorderDragZone, ADeclinedOrIdleDropAnswersNothing)
{
    ReorderFramedZone framed;
    framed.add("a", QRectF(0, 0, 10, 10));
    Zone::Handlers handlers;
    handlers.drop = []() -> std::function<void()> { return {}; };
    EXPECT_FALSE(framed.zone.dropped(QPointF(5, 5))); // not dragging
    framed.zone.begin("a", handlers, QRectF(0, 0, 10, 10));
    EXPECT_FALSE(framed.zone.dropped(QPointF(5, 5)));
    // Without a frame of its own the image keeps no offset.
    framed.frames.insert(framed.objects.front().get(), std::nullopt);
    framed.zone.begin("a", handlers, QRectF(7, 7, 10, 10));
    EXPECT_EQ(framed.zone.imageOffset, QPointF());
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

TEST(ReorderDragZone, ReleaseRunsTheDropsActionAndCancelRestoresBothEndingOnce)
{
    QStringList calls;
    Zone::Handlers handlers;
    handlers.moved = [&calls](const std::optional<QString>& over) { calls << QStringLiteral("moved:") + over.value_or("-"); };
    handlers.drop = [&calls]() -> std::function<void()> {
        calls << QStringLiteral("drop asked");
        return [&calls] { calls << QStringLiteral("drop action"); };
    };
    handlers.restore = [&calls] { calls << QStringLiteral("restore"); };
    const auto ended = [&calls] { calls << QStringLiteral("ended"); };

    Zone zone;
    zone.move(QStringLiteral("x")); // no drag: nothing
    zone.begin(QStringLiteral("a"), handlers, std::nullopt, ended);
    zone.move(QStringLiteral("b"));
    zone.exited();
    zone.release();
    EXPECT_FALSE(zone.isDragging());
    zone.release(); // ended: nothing more
    EXPECT_EQ(calls, (QStringList{"moved:b", "moved:-", "drop asked", "drop action", "ended"}));

    calls.clear();
    zone.begin(QStringLiteral("a"), handlers, std::nullopt, ended);
    zone.cancel();
    zone.cancel();
    EXPECT_EQ(calls, (QStringList{"restore", "ended"}));

    // A declined drop restores the order.
    calls.clear();
    handlers.drop = [&calls]() -> std::function<void()> {
        calls << QStringLiteral("declined");
        return {};
    };
    zone.begin(QStringLiteral("a"), handlers, std::nullopt, ended);
    zone.release();
    EXPECT_EQ(calls, (QStringList{"declined", "restore", "ended"}));
}

} // namespace
