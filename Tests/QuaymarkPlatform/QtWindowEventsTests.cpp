#include "Qt/QtDisplays.hpp"
#include "Qt/QtScreens.hpp"
#include "Qt/QtWindowEvents.hpp"

#include <gtest/gtest.h>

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

} // namespace
