#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "RecordingPreviewSession.hpp"

#include "Platform/InProcessHotKeys.hpp"
#include "Services/MainPanelServices.hpp"
#include "Services/PanelController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/DockPanel.hpp"
#include "Views/HorizontalAppHoverCardWindow.hpp"
#include "Views/HorizontalTileStrip.hpp"
#include "Views/PanelView.hpp"
#include "Views/RunningAppsView.hpp"

#include <QApplication>
#include <QMouseEvent>

// Resting on a tile of the started panel opens the window previews of its application once a
// session is installed; before that the tile's quick-action card answers the hover.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class WindowPreviewHoverStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        ASSERT_FALSE(strip->tileIDs().isEmpty());
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    // Moves the pointer onto the first tile, as the window system and the desktop see it.
    void restOnFirstTile()
    {
        const QPointF centre = QRectF(strip->tileFrame(0)).center();
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(strip->mapToGlobal(centre.toPoint()))));
        QMouseEvent event(QEvent::MouseMove, centre, strip->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
        QCoreApplication::processEvents();
    }

    PanelView* view = nullptr;
    HorizontalTileStrip* strip = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    RecordingPreviewSession session;
};

TEST_F(WindowPreviewHoverStartup, ATileHoverOpensThePreviewsOfItsApplication)
{
    previews->setSession(&session);
    // The panel reopens: its applications reach the session.
    PanelController& panel = delegate->mainPanel()->panel();
    panel.toggleFromKeyboardShortcut();
    settle(500ms);
    panel.toggleFromKeyboardShortcut();
    settle(500ms);
    ASSERT_TRUE(panel.isShown());
    EXPECT_TRUE(session.calls.contains(QStringLiteral("open %1").arg(delegate->appState()->runningApps().size())))
        << session.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_NE(previews->drawer().panel(), nullptr) << "the drawer's window is built before the first hover";

    const RunningAppInfo* app = strip->tileApp(0);
    ASSERT_NE(app, nullptr);
    session.windowsByApp.insert(app->id, {WindowPreviewSnapshot{}});
    restOnFirstTile();
    EXPECT_TRUE(session.calls.contains(QStringLiteral("prewarm ") + app->id));
    for (int i = 0; i < 10; ++i)
        settle(40ms);
    EXPECT_TRUE(previews->drawer().isVisible());
    EXPECT_EQ(previews->requestedAppID(), app->id);
    EXPECT_EQ(previews->placement().title(), app->name);
    // The drawer goes right of the panel, level with the tile's top.
    const QRectF tile = QuaymarkScreens::toAppKit(QRectF(strip->mapToGlobal(strip->tileFrame(0).topLeft()), QSizeF(strip->tileFrame(0).size())));
    EXPECT_DOUBLE_EQ(previews->drawer().frame().left(), panel.restingFrame().right() + 8);
    // AppKit frames grow upwards: the rectangle's bottom() is its top edge.
    EXPECT_NEAR(previews->drawer().frame().bottom(), tile.bottom(), 0.5);
    EXPECT_EQ(previews->drawer().frame().width(), 260);
    HorizontalAppHoverCardWindow* card = view->hoverCardWindow();
    EXPECT_TRUE(!card || !card->isVisible()) << "the previews took the hover";
}

TEST_F(WindowPreviewHoverStartup, WithoutASessionTheQuickActionCardAnswers)
{
    restOnFirstTile();
    for (int i = 0; i < 10; ++i)
        settle(40ms);
    EXPECT_FALSE(previews->drawer().isVisible());
    HorizontalAppHoverCardWindow* card = view->hoverCardWindow();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
}

} // namespace
