#include "Views/DockTiles/AppContextMenuPresentation.hpp"

#include "Services/DockTiles/AppContextMenuAnchor.hpp"
#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"
#include "Support/LogSince.hpp"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

QMenu* presentationMenuWith(int items, int submenus, QWidget* parent = nullptr)
{
    auto* menu = new QMenu(parent);
    for (int i = 0; i < items; ++i) {
        if (i < submenus) {
            QMenu* submenu = menu->addMenu(QStringLiteral("Submenu with a long title %1").arg(i));
            submenu->addAction(QStringLiteral("An entry of the submenu"));
        } else {
            menu->addAction(QStringLiteral("Item %1").arg(i));
        }
    }
    return menu;
}

class AppContextMenuPresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.mark();
        visible = QGuiApplication::primaryScreen()->availableGeometry();
        view = std::make_unique<QWidget>();
        view->setGeometry(visible.left() + 20, visible.top() + 40, 200, 200);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        AppMenuPresentationCoordinator::Environment environment;
        environment.setPanelMenuProtection = [this](bool on) { calls.append(on ? "panel+" : "panel-"); };
        environment.setWindowPreviewMenuProtection = [this](bool on) { calls.append(on ? "window+" : "window-"); };
        environment.setTabPreviewMenuProtection = [this](bool on) { calls.append(on ? "tab+" : "tab-"); };
        environment.scheduler = &scheduler;
        environment.pointer = [this] { return pointer; };
        AppMenuPresentationCoordinator::shared().setEnvironment(std::move(environment));
    }

    void TearDown() override
    {
        AppMenuPresentationCoordinator::shared().setEnvironment({});
        while (AppMenuPresentationCoordinator::shared().activeMenuCount() > 0)
            AppMenuPresentationCoordinator::shared().end();
    }

    QStringList debugLines() { return log.snapshot().ephemeralEntries; }

    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    QPoint pointer;
    QRect visible;
    std::unique_ptr<QWidget> view;
    QStringList calls;
};

TEST_F(AppContextMenuPresentationTest, AMenuWithoutSubmenusStaysAtThePointEvenAtTheScreensRightEdge)
{
    std::unique_ptr<QMenu> menu(presentationMenuWith(4, 0));
    const QPointF edge = view->mapFromGlobal(QPointF(visible.right() - 2.5, visible.top() + 50.25));
    const QPointF adjusted = adjustedAppContextMenuAnchorPoint(*menu, view.get(), edge);
    EXPECT_EQ(adjusted.x(), edge.x());
    EXPECT_EQ(adjusted.y(), edge.y());
}

TEST_F(AppContextMenuPresentationTest, AMenuWithSubmenusNearTheRightEdgeMovesLeftByTheRoomItAndItsSubmenuNeed)
{
    std::unique_ptr<QMenu> menu(presentationMenuWith(3, 1));
    const double menuWidth = menu->sizeHint().width();
    const double submenuWidth = menu->actions().first()->menu()->sizeHint().width();
    const double reserved = std::max(submenuWidth, AppContextMenuAnchor::kMinimumSubmenuWidth) + menuWidth + 4;
    ASSERT_LT(reserved + 16, visible.width()) << "the offscreen screen is wide enough for the rule";
    const QPointF preferred = view->mapFromGlobal(QPointF(visible.left() + visible.width() - 100, visible.top() + 60));
    const QPointF adjusted = adjustedAppContextMenuAnchorPoint(*menu, view.get(), preferred);
    EXPECT_DOUBLE_EQ(view->mapToGlobal(adjusted).x(), visible.left() + visible.width() - 8 - reserved);
    EXPECT_DOUBLE_EQ(adjusted.y(), preferred.y()) << "only the horizontal position moves";

    // Far enough left it comes back as it was asked, bit for bit.
    const QPointF left(10.3, 7.7);
    const QPointF kept = adjustedAppContextMenuAnchorPoint(*menu, view.get(), left);
    EXPECT_EQ(kept.x(), left.x());
    EXPECT_EQ(kept.y(), left.y());

    // A view in no window keeps the point too.
    QWidget hidden;
    EXPECT_EQ(adjustedAppContextMenuAnchorPoint(*menu, &hidden, preferred), preferred);
}

TEST_F(AppContextMenuPresentationTest, APlainPopUpLogsItsAttemptOpensAtTheAnchorAndReportsTheCloseOnce)
{
    QMenu* menu = presentationMenuWith(9, 2);
    int closes = 0;
    QPointer<QMenu> shown(menu);
    popUpAppContextMenu(menu, view.get(), QPointF(30, 40), [&closes] { ++closes; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(debugLines().join('\n').contains(
        QStringLiteral("context_menu_popup_attempt items=9 submenus=2 anchor_finite=true anchor_window=true")));
    EXPECT_EQ(menu->pos(), view->mapToGlobal(QPoint(30, 40))) << "its top-left corner at the point";
    EXPECT_TRUE(calls.isEmpty()) << "no protection for the plain form";
    menu->close();
    EXPECT_EQ(closes, 0) << "reported after the menu went";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(shown.isNull()) << "a shown menu is deleted once it closed";
    EXPECT_TRUE(debugLines().join('\n').contains(QStringLiteral("context_menu_popup_returned")));
}

TEST_F(AppContextMenuPresentationTest, AMenuDeletedWithItsViewWhileOpenStillReportsItsCloseOnce)
{
    auto* owner = new QWidget(view.get());
    owner->setGeometry(0, 0, 50, 50);
    owner->show();
    QMenu* menu = presentationMenuWith(2, 0, owner);
    int closes = 0;
    popUpAppContextMenu(menu, owner, QPointF(5, 5), [&closes] { ++closes; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    delete owner; // the tile under the pointer went, its menu with it
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
}

TEST_F(AppContextMenuPresentationTest, OverlappingTrackedMenusHoldThePanelUntilTheLastCloses)
{
    QMenu* first = presentationMenuWith(2, 0);
    QMenu* second = presentationMenuWith(2, 0);
    QPointer<QMenu> firstShown(first);
    presentQuaymarkTrackedMenu(first, view.get(), QPointF(10, 10));
    EXPECT_EQ(calls, QStringList({"panel+", "window+", "tab+"})) << "the protection is in place before the menu shows";
    EXPECT_FALSE(first->isVisible()) << "shown on the next turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    presentQuaymarkTrackedMenu(second, view.get(), QPointF(60, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isVisible(); }));
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 2);
    calls.clear();

    first->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList({"tab-"})) << "the tab drawer is released with each menu, the panel with the last";
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 1);
    second->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList({"tab-", "panel-", "window-", "tab-"}));
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 0);
}

TEST_F(AppContextMenuPresentationTest, ATrackedMenuWhoseViewWentBeforeItShowsStillEndsItsPresentation)
{
    QPointer<QMenu> menu(presentationMenuWith(2, 0));
    bool closed = false;
    presentQuaymarkTrackedMenu(menu, view.get(), QPointF(10, 10), [&closed] { closed = true; });
    view.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(menu.isNull()) << "the menu that never showed is deleted";
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 0);
    EXPECT_EQ(calls, QStringList({"panel+", "window+", "tab+", "panel-", "window-", "tab-"}));
}

TEST_F(AppContextMenuPresentationTest, ATrackedMenuClosesItselfOnceThePointerLeftItForEightyMilliseconds)
{
    QMenu* menu = presentationMenuWith(3, 0);
    QPointer<QMenu> shown(menu);
    presentQuaymarkTrackedMenu(menu, view.get(), QPointF(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    // In, then out: a menu is left only once the pointer was in it.
    pointer = menu->geometry().center();
    QMouseEvent in(QEvent::MouseMove, QPointF(menu->mapFromGlobal(pointer)), QPointF(pointer), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &in);
    const QPoint outside = menu->geometry().bottomRight() + QPoint(40, 40);
    pointer = outside;
    QMouseEvent move(QEvent::MouseMove, QPointF(menu->mapFromGlobal(outside)), QPointF(outside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    scheduler.advance(80ms);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 0);
    EXPECT_TRUE(calls.endsWith(QStringLiteral("tab-")));
    EXPECT_TRUE(calls.contains(QStringLiteral("panel-")));
}

} // namespace
