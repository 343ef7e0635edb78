// A click on the dock row's Trash tile in the started program, on a real X server, opens the Trash
// drawer over the user's Trash of 30 items: the list shows them in 30-point rows beside the
// preview, a row the pointer rests on is previewed, Put Back and Delete Permanently act on the
// files, Empty Trash asks inline first, and the reveal button opens the Trash folder; Escape typed
// into the clicked drawer withdraws that question, and then closes the drawer and the tile's name.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/OpenedURLCatcher.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/OwnTrashFolder.hpp"
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Panel/DrawerHoverButton.hpp"
#include "Support/Trash/TrashIconProvider.hpp"
#include "Support/UnchangedFor.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Trash/TrashDrawerFileList.hpp"
#include "Views/Trash/TrashDrawerFileRow.hpp"
#include "Views/Trash/TrashDrawerPreviewPane.hpp"
#include "Views/Trash/TrashDrawerView.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace quaymark;
using namespace std::chrono_literals;

namespace trash_drawer_startup_test {

constexpr int kItemCount = 30;

void writeTrashFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString itemName(int i)
{
    return QStringLiteral("file-%1.txt").arg(i, 2, 10, QLatin1Char('0'));
}

class TrashDrawerStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(origin.isValid());
        trashFiles = TrashService::userTrashDirectory();
        ASSERT_TRUE(QDir::cleanPath(trashFiles).startsWith(QDir::cleanPath(QDir::tempPath())));
        const QString info = QFileInfo(trashFiles).absolutePath() + "/info/";
        for (int i = 0; i < itemCount; ++i) {
            writeTrashFile(trashFiles + "/" + itemName(i), QByteArray(100 + i, 'x'));
            platform::FreedesktopTrashInfo record{origin.filePath(itemName(i)), QDateTime::currentDateTime()};
            writeTrashFile(info + itemName(i) + ".trashinfo", record.format());
        }
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel.isShown() && state->trashInfo().itemCount == itemCount; }))
            << state->trashInfo().itemCount;
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        trash = &delegate->mainPanel()->hoverDrawers()->trash();
        trash->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        quaymark::testing::removeOwnTrash(trashFiles);
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // Worker threads read and change the Trash: each step of the program's clock waits for the jobs
    // it started (the pause leaves room for what comes from outside them).
    bool settleUntil(const std::function<bool()>& done, int rounds = 400)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            settle(20ms);
            if (!settleWork(done))
                QThread::msleep(5);
        }
        return done();
    }
    TrashDrawerView* view() const
    {
        auto* window = dynamic_cast<QWidget*>(trash->drawer().panel());
        return window ? window->findChild<TrashDrawerView*>() : nullptr;
    }
    TrashDrawerModel* model() const { return dynamic_cast<TrashDrawerModel*>(trash->content()); }
    int itemCount = kItemCount; // items in the Trash at start
    QTemporaryDir origin; // where the trashed files came from
    OpenedURLCatcher opened;
    AppState* state = nullptr;
    QString trashFiles;
    HorizontalTileStrip* strip = nullptr;
    TrashDrawerController* trash = nullptr;
};

TEST_F(TrashDrawerStartup, TheTrashTileShowsWhetherTheTrashHoldsAnything)
{
    const auto tileIcon = [&]() -> qint64 {
        const int index = int(strip->tileKeys().indexOf(UnifiedDockOrder::trashKey()));
        const RunningAppInfo* tile = index >= 0 ? strip->tileApp(index) : nullptr;
        return tile && tile->icon ? tile->icon->cacheKey() : 0;
    };
    ASSERT_NE(TrashIconProvider::fullTrashIcon().cacheKey(), TrashIconProvider::emptyTrashIcon().cacheKey())
        << "a full Trash looks other than an empty one, with or without an icon theme";
    ASSERT_TRUE(settleUntil([&] { return tileIcon() == TrashIconProvider::fullTrashIcon().cacheKey(); }));
    // Emptied outside the program: the next summary gives the tile its empty icon.
    QDir(trashFiles).removeRecursively();
    state->refreshTrashInfoSoon();
    EXPECT_TRUE(settleUntil([&] { return tileIcon() == TrashIconProvider::emptyTrashIcon().cacheKey(); }));
}

// On a real X server, as the user works: the tile and the drawer clicked, the pointer moved and
// keys typed, all through XTest, so each goes where the server sends it. Runs under Xvfb and
// openbox through xcb as TrashDrawerStartupOnX11 (skipped elsewhere).
class TrashDrawerOnX11 : public TrashDrawerStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs in the Trash drawer's OnX11 groups under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_TRUE(stillUser.isConnected());
        TrashDrawerStartup::SetUp();
    }
    // A case that failed with the button held lets go of it: the next case starts on the same server.
    void TearDown() override
    {
        if (user.isConnected() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            user.keyboard().pressButton(1, false);
            QCoreApplication::processEvents();
        }
        TrashDrawerStartup::TearDown();
    }
    // The screens and the pointer are the X server's, as the program takes them on a real display.
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    void clickTrashTile()
    {
        const int index = int(strip->tileKeys().indexOf(UnifiedDockOrder::trashKey()));
        ASSERT_GE(index, 0);
        ASSERT_TRUE(user.clickOn(strip, strip->tileFrame(index).center())) << "the click reached the Trash tile";
    }
    // A click in the drawer with the program's clock held, so the rows the path crosses start no
    // preview.
    void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        ASSERT_TRUE(stillUser.clickOn(widget, widget->rect().center())) << widget->metaObject()->className();
    }
    // The pointer onto the row, its clock held along the way: the row's preview delay starts there.
    void hoverRow(int row)
    {
        TrashDrawerFileList* list = view()->fileList();
        const auto at = stillUser.onScreen(list, QPoint(150, row * TrashDrawerFileList::kRowHeight + 12));
        ASSERT_TRUE(at) << "the drawer came to rest";
        ASSERT_TRUE(stillUser.moveOnto(*at)) << "the program had the pointer on the row";
    }

    quaymark::testing::X11StartupUser user{[this] { settle(20ms); }};
    quaymark::testing::X11StartupUser stillUser{[] { QCoreApplication::processEvents(); }};
};

TEST_F(TrashDrawerOnX11, TheTrashTileOpensTheDrawerWhoseActionsReachTheFiles)
{
    ASSERT_NO_FATAL_FAILURE(clickTrashTile());
    ASSERT_TRUE(settleUntil([&] {
        return trash->isVisible() && view() && model()->loadState() == TrashDrawerLoadState::ready
            && view()->fileList()->items().size() == kItemCount;
    })) << "visible " << trash->isVisible();
    TrashDrawerView* drawer = view();
    EXPECT_EQ(drawer->face(), TrashDrawerView::Face::browser);
    EXPECT_EQ(drawer->listScrollArea()->width(), 300);
    ASSERT_NE(drawer->fileList()->row(0), nullptr);
    EXPECT_EQ(drawer->fileList()->row(0)->height(), 30);
    EXPECT_EQ(drawer->fileList()->row(0)->item().name, itemName(0));
    ASSERT_TRUE(settleUntil([&] { return trash->drawer().frame().width() == 611; })) << trash->drawer().frame().width();
    ASSERT_TRUE(drawer->previewPane()->isVisible());
    EXPECT_EQ(drawer->previewPane()->item().name, itemName(0));

    // The pointer rests on the sixth row: after 0.2 s it is previewed.
    ASSERT_NO_FATAL_FAILURE(hoverRow(5));
    EXPECT_EQ(drawer->hoveredItemID(), model()->items()[5].id());
    settle(100ms);
    EXPECT_EQ(drawer->previewPane()->item().name, itemName(0));
    settle(100ms);
    EXPECT_EQ(drawer->previewPane()->item().name, itemName(5));

    // Put Back moves it to where it came from.
    ASSERT_NO_FATAL_FAILURE(click(drawer->previewPane()->putBackButton()->button()));
    ASSERT_TRUE(settleUntil([&] { return QFileInfo::exists(origin.filePath(itemName(5))) && !model()->isBusy(); }));
    EXPECT_FALSE(QFileInfo::exists(trashFiles + "/" + itemName(5)));
    ASSERT_TRUE(settleUntil([&] { return model()->items().size() == kItemCount - 1; }));
    EXPECT_EQ(drawer->previewPane()->item().name, itemName(6)) << "the item now at its place is previewed";

    // Delete Permanently asks, then removes the file and its information.
    ASSERT_NO_FATAL_FAILURE(click(drawer->previewPane()->deleteButton()->button()));
    ASSERT_TRUE(drawer->previewPane()->isConfirming());
    ASSERT_NO_FATAL_FAILURE(click(drawer->previewPane()->confirmation()->confirmButton()->button()));
    ASSERT_TRUE(settleUntil([&] { return !QFileInfo::exists(trashFiles + "/" + itemName(6)) && !model()->isBusy(); }));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(trashFiles).absolutePath() + "/info/" + itemName(6) + ".trashinfo"));
    EXPECT_FALSE(QFileInfo::exists(origin.filePath(itemName(6))));
    ASSERT_TRUE(settleUntil([&] { return model()->items().size() == kItemCount - 2; }));

    // Empty Trash asks inline, then empties it.
    ASSERT_NO_FATAL_FAILURE(click(drawer->emptyButton()));
    ASSERT_EQ(drawer->rightControl(), drawer->emptyConfirmation());
    ASSERT_NO_FATAL_FAILURE(click(drawer->emptyConfirmation()->confirmButton()->button()));
    ASSERT_TRUE(settleUntil([&] { return QDir(trashFiles).isEmpty() && drawer->content() == TrashDrawerView::Content::cleared; }));
    EXPECT_EQ(state->trashInfo().itemCount, 0);
    EXPECT_TRUE(QDir(QFileInfo(trashFiles).absolutePath() + "/info").isEmpty());

    // The reveal button shows the Trash folder and puts the drawer away.
    ASSERT_TRUE(opened.urls.isEmpty());
    ASSERT_NO_FATAL_FAILURE(click(drawer->revealButton()));
    ASSERT_TRUE(settleUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(QDir::cleanPath(trashFiles)));
    EXPECT_FALSE(trash->isVisible());
    EXPECT_FALSE(model()->isVisible());
}

TEST_F(TrashDrawerOnX11, EscapeTypedWithdrawsTheEmptyQuestionThenClosesTheDrawerAndTheTilesName)
{
    ASSERT_NO_FATAL_FAILURE(clickTrashTile());
    ASSERT_TRUE(settleUntil([&] { return trash->isVisible() && view() && view()->emptyButton()->isVisible(); }))
        << "the click on the tile opened the drawer";
    TrashDrawerView* drawer = view();
    auto* window = dynamic_cast<QWidget*>(trash->drawer().panel());
    ASSERT_NE(window, nullptr);
    // Where the drawer comes to rest (later on a busy machine).
    ASSERT_TRUE(settleUntil(quaymark::testing::unchangedFor(25, [&] { return window->geometry(); })))
        << "the drawer never came to rest";

    // The click on Empty Trash asks, and gives the drawer the keyboard.
    QWidget* empty = drawer->emptyButton();
    user.moveAlong(empty->mapToGlobal(empty->rect().center()));
    user.click();
    ASSERT_TRUE(settleUntil([&] { return drawer->rightControl() == drawer->emptyConfirmation(); })) << "the click asked to empty";
    ASSERT_TRUE(user.holdsTheKeyboard(window->windowHandle())) << "the clicked drawer has the keyboard: " << user.keyboard().inputFocus();
    user.key(quaymark::testing::X11StartupUser::keysymEscape);
    EXPECT_TRUE(settleUntil([&] { return !model()->confirmation(); })) << "Escape withdrew the question";
    EXPECT_EQ(drawer->rightControl(), drawer->emptyButton());
    EXPECT_TRUE(trash->isVisible()) << "the first Escape only withdraws the question";
    EXPECT_EQ(QDir(trashFiles).entryList(QDir::Files).size(), kItemCount);

    // Nothing left to withdraw: Escape closes the drawer, and the tile's name showing under the
    // pointer goes with it.
    const QPointF pointer = QPointF(strip->mapFromGlobal(AppNameTooltipEnvironment::current().effectivePointer().toPoint()));
    AppNameTooltipWindowService::shared().show(QStringLiteral("Quick Trash"), strip, QRectF(pointer - QPointF(20, 20), QSizeF(40, 40)));
    ASSERT_TRUE(AppNameTooltipWindowService::shared().isVisible());
    user.key(quaymark::testing::X11StartupUser::keysymEscape);
    ASSERT_TRUE(settleUntil([&] { return !trash->isVisible(); })) << "the second Escape closed the drawer";
    EXPECT_FALSE(model()->isVisible()) << "closing paused the model";
    EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible()) << "the tooltip went with the drawer";
}

// 10,000 items on a slow disk: each time the disk shows that items went, 10 s pass, so the whole
// emptying takes far longer than the command's time-out. The drawer counts what went and goes on
// to the end, and no failure is reported.
// Clicked through XTest; runs as TrashDrawerManyItemsStartupOnX11 under Xvfb (skipped elsewhere).
class TrashDrawerOfManyItemsOnX11 : public TrashDrawerOnX11 {
protected:
    TrashDrawerOfManyItemsOnX11() { itemCount = 10'000; }
};

TEST_F(TrashDrawerOfManyItemsOnX11, EmptyingOnASlowDiskGoesOnToTheEndShowingHowFarItGot)
{
    QStringList alerts;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                alerts << box->text();
                box->done(0);
            }
    });
    answering.start(20);
    ASSERT_NO_FATAL_FAILURE(clickTrashTile());
    ASSERT_TRUE(settleUntil([&] { return trash->isVisible() && view() && model()->items().size() == itemCount; }, 2000))
        << "listed " << (model() ? model()->items().size() : -1);
    TrashDrawerView* drawer = view();
    ASSERT_NO_FATAL_FAILURE(click(drawer->emptyButton()));
    ASSERT_NO_FATAL_FAILURE(click(drawer->emptyConfirmation()->confirmButton()->button()));
    qsizetype left = itemCount;
    ASSERT_TRUE(settleUntil([&] { return model()->isBusy(); }, 1000)) << "the emptying starts";

    QSet<qint64> countsShown;
    for (int round = 0; round < 20000 && model()->isBusy(); ++round) {
        settle(20ms);
        if (model()->emptyProgress() && drawer->progressBar()->maximum() == itemCount) {
            countsShown.insert(drawer->progressBar()->value());
            EXPECT_EQ(drawer->rightControl(), drawer->progressIndicator());
            EXPECT_TRUE(drawer->summaryLabel()->isVisibleTo(drawer));
        }
        const qsizetype now = QDir(trashFiles).entryList(QDir::Files).size();
        if (now < left)
            scheduler.advance(10s); // the slow disk: removing those took this long
        left = now;
        QThread::msleep(1);
    }
    answering.stop();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'|').toStdString() << ", " << left << " items left";
    EXPECT_EQ(left, 0);
    ASSERT_TRUE(settleUntil([&] { return drawer->content() == TrashDrawerView::Content::cleared; }));
    EXPECT_FALSE(model()->isBusy());
    EXPECT_EQ(model()->emptyProgress(), std::nullopt);
    EXPECT_EQ(state->trashInfo().itemCount, 0);
    EXPECT_FALSE(countsShown.isEmpty()) << "the drawer showed how far the emptying got";
}

} // namespace trash_drawer_startup_test
