// A real toolkit drag between two widgets of the program on an X server, the pointer driven
// through XTest: the item's drag carries its data to the drop view, our floating preview follows
// the pointer meanwhile, and the item's press ends once. Runs on Xvfb through xcb.
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Views/Panel/List/NativeReorderSource.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/Drag/NativeReorderDrop.hpp"

#include "Support/X11TestServer.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

const QString kX11DragType = QStringLiteral("application/x-com.quaymark.running-app");

TEST(NativeReorderDragOnX11, AnItemDraggedOntoADropViewOfTheProgramIsDroppedThere)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform";
    quaymark::testing::XTestKeyboard user(qgetenv("DISPLAY"));
    ASSERT_TRUE(user.isConnected());

    QWidget window;
    window.setGeometry(100, 100, 420, 200);
    auto* item = new QWidget(&window);
    item->setGeometry(20, 50, 60, 60);
    auto* target = new QWidget(&window);
    target->setGeometry(260, 40, 140, 120);

    int ends = 0;
    NativeItemDragOverlay overlay;
    overlay.beginDrag = [] {
        auto* data = new QMimeData;
        data->setData(kX11DragType, "7");
        return data;
    };
    overlay.endDrag = [&ends] { ++ends; };
    NativeItemDragHostView* host = overlay.install(item);

    bool sawPreview = false;
    QByteArray dropped;
    QPointF droppedAt;
    NativeReorderDrop drop;
    drop.types = {kX11DragType};
    drop.update = [&sawPreview](const QMimeData&, QPointF, QPointF) {
        NativeReorderSource* source = NativeReorderSource::active();
        sawPreview = sawPreview || (source && source->preview() && source->preview()->isVisible());
        return Qt::MoveAction;
    };
    drop.perform = [&dropped, &droppedAt](const QMimeData& data, QPointF point) {
        dropped = data.data(kX11DragType);
        droppedAt = point;
        return true;
    };
    drop.install(target);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPoint start = item->mapToGlobal(item->rect().center());
    const QPoint end = target->mapToGlobal(target->rect().center());
    user.movePointer(start.x(), start.y());
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return QCursor::pos() == start; }));
    user.pressButton(1, true);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return host->isPressed(); }));

    // The drag's own loop runs once the pointer moves: a timer goes on moving it there, then lets go.
    constexpr int kSteps = 12;
    int step = 0;
    QTimer driver;
    driver.setInterval(40);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (step < kSteps) {
            ++step;
            const QPoint at = start + (end - start) * step / kSteps;
            user.movePointer(at.x(), at.y());
        } else if (step == kSteps) {
            ++step;
            user.pressButton(1, false);
        }
    });
    driver.start();
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return ends == 1; }));
    driver.stop();

    EXPECT_EQ(dropped, QByteArray("7"));
    EXPECT_NEAR(droppedAt.x(), target->width() / 2.0, 2);
    EXPECT_NEAR(droppedAt.y(), target->height() / 2.0, 2);
    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(NativeReorderSource::isAnyDragActive());
    EXPECT_EQ(NativeReorderSource::active(), nullptr);
    EXPECT_FALSE(host->dragSource().preview());
}

} // namespace
