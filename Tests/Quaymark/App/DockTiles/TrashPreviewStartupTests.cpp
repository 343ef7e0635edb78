// Resting on the dock row's Trash tile in the started program opens the Trash's card in the
// window-preview drawer: its figures come from the user's Trash folder, Empty asks first and then
// empties it, and a click on the card closes the drawer at once and opens the Trash. On a real X
// server: the pointer moved along a path and every click through XTest. Runs as
// TrashPreviewStartupOnX11 under Xvfb (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/OpenedURLCatcher.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/DockTiles/DockUtilityItem.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/OwnTrashFolder.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/DockTiles/DockUtilityPreviewSection.hpp"
#include "Views/DockTiles/TrashPreviewCard.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace trash_preview_startup_test {

void writeFile(const QString& path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

class TrashPreviewOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TrashPreviewStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        ASSERT_TRUE(QDir::cleanPath(dataHome).startsWith(QDir::cleanPath(QDir::tempPath())));
        trashFiles = TrashService::userTrashDirectory();
        ASSERT_TRUE(trashFiles.startsWith(QDir::cleanPath(dataHome)));
        for (const auto& [name, size] : {std::pair{"notes.txt", 1000}, std::pair{"photo.jpg", 2000}}) {
            writeFile(trashFiles + "/" + name, size);
            writeFile(QFileInfo(trashFiles).absolutePath() + "/info/" + name + ".trashinfo", 10);
        }
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel.isShown() && state->trashInfo().itemCount == 2; }))
            << state->trashInfo().itemCount;
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        if (!trashFiles.isEmpty())
            quaymark::testing::removeOwnTrash(trashFiles);
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // Worker threads read the Trash: each step of the program's clock waits for the jobs it started
    // (the pause leaves room for what comes from outside them).
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            settle(20ms);
            if (!settleWork(done))
                QThread::msleep(5);
        }
        return done();
    }
    // Moves the pointer along a path onto where the server shows the Trash tile; the demo
    // desktop's pointer, which the program's platform reports, is put there first.
    void restOnTrashTile()
    {
        const int index = int(strip->tileKeys().indexOf(UnifiedDockOrder::trashKey()));
        ASSERT_GE(index, 0) << strip->tileKeys().join(u' ').toStdString();
        const std::optional<QPoint> at = user.onScreen(strip, QRectF(strip->tileFrame(index)).center().toPoint());
        ASSERT_TRUE(at) << "the panel rests on the screen";
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*at)));
        ASSERT_TRUE(user.moveOnto(*at)) << "the program got the pointer there";
    }
    // A click on that point of the widget through the server; whether it reached the widget.
    bool click(QWidget* widget, QPoint at) { return widget && user.clickOn(widget, at); }
    DockUtilityPreviewSection* shownSection()
    {
        auto* drawerWindow = dynamic_cast<QWidget*>(previews->drawer().panel());
        auto* content = drawerWindow ? drawerWindow->findChild<WindowPreviewDrawerView*>() : nullptr;
        return content ? dynamic_cast<DockUtilityPreviewSection*>(content->utilityContent()) : nullptr;
    }

    OpenedURLCatcher opened;
    AppState* state = nullptr;
    QString trashFiles;
    HorizontalTileStrip* strip = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(TrashPreviewOnX11, TheTrashTileShowsItsCardAndEmptyAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(restOnTrashTile());
    DockUtilityPreviewSection* section = nullptr;
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && (section = shownSection()) && section->trashCard(); }))
        << "drawer " << previews->isDrawerShowing();
    EXPECT_EQ(previews->requestedAppID(), DockUtility::appID(DockUtilityItem::trash));
    EXPECT_EQ(section->titleView()->title(), QStringLiteral("Trash"));
    EXPECT_EQ(TrashPreviewCard::countText(section->trashCard()->info()), QStringLiteral("2 Items"));
    EXPECT_EQ(section->trashCard()->info().totalBytes, 3000);
    EXPECT_EQ(section->trashCard()->size(), QSize(240, 150));
    EXPECT_FALSE(section->showsConfirmation());

    // The header's Empty action asks; Cancel leaves the Trash as it is.
    auto* actions = qobject_cast<HorizontalAppHoverActionsCard*>(section->headerActionsCard());
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actions().size(), 1);
    ASSERT_TRUE(click(actions, actions->actionFrame(0).center().toPoint())) << "the click reached Empty";
    ASSERT_TRUE(settleUntil([&] { return section->showsConfirmation(); }));
    EXPECT_TRUE(section->emptyButton()->isVisible());
    EXPECT_TRUE(section->emptyButton()->isEnabled());
    ASSERT_TRUE(click(section->cancelButton(), section->cancelButton()->rect().center())) << "the click reached Cancel";
    ASSERT_TRUE(settleUntil([&] { return !section->showsConfirmation(); }));
    EXPECT_EQ(QDir(trashFiles).entryList(QDir::Files).size(), 2);

    // Asked again, Empty empties it; the emptied Trash drops the confirmation and shows 0.
    actions = qobject_cast<HorizontalAppHoverActionsCard*>(section->headerActionsCard());
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(click(actions, actions->actionFrame(0).center().toPoint())) << "the click reached Empty";
    ASSERT_TRUE(settleUntil([&] { return section->showsConfirmation(); }));
    ASSERT_TRUE(click(section->emptyButton(), section->emptyButton()->rect().center())) << "the click reached the confirming Empty";
    ASSERT_TRUE(settleUntil([&] { return state->trashInfo().itemCount == 0 && section->trashCard(); }));
    EXPECT_TRUE(QDir(trashFiles).isEmpty());
    EXPECT_FALSE(section->showsConfirmation());
    EXPECT_EQ(TrashPreviewCard::countText(section->trashCard()->info()), QStringLiteral("0 Items"));
    EXPECT_EQ(TrashPreviewCard::graphic(section->trashCard()->info(), true), TrashPreviewCard::Graphic::sparkles);
}

TEST_F(TrashPreviewOnX11, AClickOnTheCardClosesTheDrawerAtOnceAndOpensTheTrash)
{
    ASSERT_NO_FATAL_FAILURE(restOnTrashTile());
    DockUtilityPreviewSection* section = nullptr;
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && (section = shownSection()) && section->trashCard(); }));
    ASSERT_TRUE(opened.urls.isEmpty());
    ASSERT_TRUE(click(section->trashCard(), QPoint(120, 75))) << "the click reached the card";
    EXPECT_FALSE(previews->isDrawerShowing()) << "closed before the Trash opens, without its animation";
    ASSERT_TRUE(settleUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(QDir::cleanPath(trashFiles)));
}

} // namespace trash_preview_startup_test
