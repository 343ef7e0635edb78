#include "Qt/QtDisplays.hpp"
#include "Qt/QtScreens.hpp"
#include "Qt/QtWindowEvents.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

class QtWindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override { QtWindowEvents::setClock(&clock); }
    void TearDown() override { QtWindowEvents::setClock(nullptr); }

    ManualClock clock;
};

TEST_F(QtWindowEventsTest, ButtonsAndKeysOfTheProgramsWindowsCountPointerMovesDoNot)
{
    QtDisplays displays;
    QWindow window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const quint32 screen = QtScreens::displayID(window.screen());
    ASSERT_NE(screen, 0u);

    clock.advance(seconds(10));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(displays.lastWindowEvent(), (WindowEvent{seconds(10), screen}));

    clock.advance(seconds(1));
    QTest::mouseMove(&window, QPoint(60, 40));
    EXPECT_EQ(displays.lastWindowEvent()->time, seconds(10));

    clock.advance(seconds(1));
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(displays.lastWindowEvent(), (WindowEvent{seconds(12), screen}));
}

TEST_F(QtWindowEventsTest, TheKeyWindowIsTheFocusWindow)
{
    QtDisplays displays;
    {
        QWindow window;
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(displays.keyWindowDisplay(), QtScreens::displayID(window.screen()));
    }
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_EQ(displays.keyWindowDisplay(), std::nullopt);
}

// A pointer at rest is not asked of the window system at every look: only once the monitor of
// every move saw one, a window of the program had input, or the answer grew old.
TEST_F(QtWindowEventsTest, ThePointerIsAskedAgainOnlyOnceSomethingMoved)
{
    QtDisplays displays;
    QCursor::setPos(100, 100);
    const QPointF first = displays.pointerLocation();
    QCursor::setPos(200, 150);
    EXPECT_NE(displays.pointerLocation(), first) << "without an activity count, every look asks";

    std::optional<quint64> activity = 1;
    displays.setPointerActivity([&] { return activity; });
    const QPointF atRest = displays.pointerLocation();
    // Moved without the monitor seeing it: the last answer stands.
    QCursor::setPos(300, 300);
    EXPECT_EQ(displays.pointerLocation(), atRest);
    activity = 2;
    const QPointF moved = displays.pointerLocation();
    EXPECT_NE(moved, atRest);

    QCursor::setPos(120, 340);
    QWindow window;
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(120, 340), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    const QPointF afterWindowInput = displays.pointerLocation();
    EXPECT_NE(afterWindowInput, moved) << "a move over the program's own window";

    QCursor::setPos(400, 200);
    activity.reset();
    EXPECT_NE(displays.pointerLocation(), afterWindowInput) << "a monitor that stopped seeing moves: every look asks";
}

// A pointer source answers the looks that ask, under the same rest rule, and QCursor is asked
// only for a look the source cannot answer.
TEST_F(QtWindowEventsTest, APointerSourceAnswersTheLooksThatAskInsteadOfQCursor)
{
    QtDisplays reference;
    const auto locationOf = [&](QPoint cursor) {
        QCursor::setPos(cursor);
        return reference.pointerLocation();
    };
    const QPointF atSource = locationOf(QPoint(40, 50));
    const QPointF movedAtSource = locationOf(QPoint(60, 70));
    const QPointF atCursor = locationOf(QPoint(300, 300));

    QtDisplays displays;
    int asked = 0;
    std::optional<QPoint> source = QPoint(40, 50);
    displays.setPointerSource([&] {
        ++asked;
        return source;
    });
    std::optional<quint64> activity = 1;
    displays.setPointerActivity([&] { return activity; });

    EXPECT_EQ(displays.pointerLocation(), atSource);
    EXPECT_EQ(displays.pointerLocation(), atSource);
    EXPECT_EQ(asked, 1) << "a pointer at rest is not asked again";

    source = QPoint(60, 70);
    activity = 2;
    EXPECT_EQ(displays.pointerLocation(), movedAtSource) << "a move gets through on the next look";
    EXPECT_EQ(asked, 2);

    source.reset();
    activity = 3;
    EXPECT_EQ(displays.pointerLocation(), atCursor) << "a source without an answer leaves the look to QCursor";
    EXPECT_EQ(asked, 3);
}

} // namespace

// The edge's tick looks at the screens eight times a second: they are read once and again only
// after Qt announces a change of them.
TEST_F(QtWindowEventsTest, TheDisplaysAreReadAgainOnlyAfterTheScreensChanged)
{
    QtDisplays displays;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QList<platform::Display> first = displays.displays();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, QtDisplays::screenDisplays());
    EXPECT_TRUE(displays.displays().isSharedWith(first)) << "a second look reads the screens again";
    EXPECT_EQ(displays.primaryDisplay(), first.first());

    int announced = 0;
    QObject::connect(&displays, &Displays::screenParametersChanged, [&] { ++announced; });
    const auto changes = std::to_array<std::function<void()>>({
        [&] { Q_EMIT screen->geometryChanged(screen->geometry()); },
        [&] { Q_EMIT screen->availableGeometryChanged(screen->availableGeometry()); },
        [&] { Q_EMIT screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch()); },
        [&] { Q_EMIT qGuiApp->primaryScreenChanged(screen); },
        [&] { Q_EMIT qGuiApp->screenRemoved(screen); },
    });
    QList<platform::Display> before = displays.displays();
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_EQ(announced, int(i + 1)) << "change " << i;
        const QList<platform::Display> after = displays.displays();
        EXPECT_FALSE(after.isSharedWith(before)) << "change " << i << " left the old list";
        EXPECT_EQ(after, QtDisplays::screenDisplays()) << "change " << i;
        EXPECT_TRUE(displays.displays().isSharedWith(after)) << "change " << i;
        before = after;
    }
}
