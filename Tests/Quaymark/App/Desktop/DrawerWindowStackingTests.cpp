// The windows a drawer opens stay in front of it under a real window manager: both float, so only
// their belonging (WM_TRANSIENT_FOR) keeps the opened one above when the drawer is raised again
// (as a hover does). Read from the window manager's _NET_CLIENT_LIST_STACKING. Runs through xcb
// under Xvfb and openbox as DrawerWindowStackingOnX11 (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/QuickSwitches/KeyboardScreenCleanModeDialogs.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11WindowActions.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

using namespace quaymark;

namespace {

class DrawerWindowStackingOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager (runs as DrawerWindowStackingOnX11)";
        const auto desktopConnection = platform::X11DesktopConnection::connect();
        if (!desktopConnection || !desktopConnection->hasWindowManager())
            GTEST_SKIP() << "no window manager runs (DrawerWindowStackingOnX11 starts openbox)";
        actions = platform::X11WindowActions::connect();
        ASSERT_TRUE(actions);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
    }

    // Shows the drawer, then what it opens, then raises the drawer as a hover does: the opened
    // window must stay above it in the window manager's stacking.
    void expectInFront(HoverDrawerController& drawer, const std::function<QWidget*()>& open, const char* what)
    {
        drawer.animationsAllowed = [] { return false; };
        drawer.show(QPointF(200, 600), false, false);
        auto* drawerWindow = dynamic_cast<QWidget*>(drawer.panel());
        ASSERT_NE(drawerWindow, nullptr) << what;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drawerWindow)) << what;
        const quint32 drawerID = quint32(drawerWindow->winId());
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return actions->stackingOrder().contains(drawerID); })) << what;

        QWidget* opened = nullptr;
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
            opened = open();
            return opened && opened->isVisible() && opened->windowHandle() && opened->windowHandle()->isExposed();
        })) << what << " opens";
        const quint32 openedID = quint32(opened->winId());
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return actions->stackingOrder().contains(openedID); })) << what;

        const QList<quint32> before = actions->stackingOrder();
        drawer.panel()->orderFront();
        // The window manager restacks after the raise, or leaves the order as it stands.
        quaymark::testing::processEventsUntil([&] { return actions->stackingOrder() != before; }, 3000);
        const QList<quint32> order = actions->stackingOrder();
        EXPECT_GT(order.indexOf(openedID), order.indexOf(drawerID)) << what << " stays in front of its drawer";
        opened->close();
        drawer.hidePanel(false, true);
        QCoreApplication::processEvents();
    }

    static QWidget* topLevelNamed(const char* name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                return widget;
        return nullptr;
    }

    std::shared_ptr<platform::X11WindowActions> actions;
    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(DrawerWindowStackingOnX11, TheDefaultAppsEditorStaysInFrontOfTheFinderDrawer)
{
    FinderDrawerDefaultAppWindowService* service = FinderDrawerDefaultAppWindowService::shared();
    ASSERT_NE(service, nullptr);
    bool asked = false;
    expectInFront(drawers->finder().drawer(), [&]() -> QWidget* {
        if (!asked) {
            service->open(13);
            asked = true;
        }
        return service->editorView() ? service->editorView()->window() : nullptr;
    }, "the Default Apps editor");
}

TEST_F(DrawerWindowStackingOnX11, TheCleaningModeConfirmationStaysInFrontOfTheSettingsDrawer)
{
    KeyboardScreenCleanModeService* cleanMode = KeyboardScreenCleanModeService::shared();
    ASSERT_NE(cleanMode, nullptr);
    bool asked = false;
    expectInFront(drawers->settings().drawer(), [&]() -> QWidget* {
        if (!asked) {
            QCoro::connect(cleanMode->setEnabled(true), cleanMode, [](auto&&) {});
            asked = true;
        }
        return topLevelNamed(KeyboardScreenCleanModeDialogs::confirmationName);
    }, "the cleaning mode's confirmation");
}

} // namespace
