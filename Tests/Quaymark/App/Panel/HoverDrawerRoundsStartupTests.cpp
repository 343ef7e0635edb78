// Each of the started program's drawers opened and closed many times: what the rounds create goes
// with them, so the live objects, widgets and window pictures stay where the first round left them.
// The pointer comes onto Terminal's tile and leaves it through XTest where the server shows the
// panel, under openbox (HoverDrawerRoundsStartupOnX11 under Xvfb; skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/WindowPreviews/WindowPreviewRuntime.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Services/WindowPreviews/WindowThumbnailService.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMap>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <atomic>

// Qt's hooks for tools that follow objects (stable since Qt 5.4): a table of callbacks QObject's
// constructor and destructor call.
extern quintptr qtHookData[];

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

constexpr int drawerRoundsCount = 200;
// Each thread of Qt's shared pool is two objects (the thread and its event dispatcher); idle ones
// retire after half a minute of real time, so their number varies from one count to the next.
constexpr int drawerRoundsObjectsPerPoolThread = 2;
// The indices of Qt's hook table.
constexpr int drawerRoundsAddObjectHook = 3;
constexpr int drawerRoundsRemoveObjectHook = 4;

std::atomic<qint64> drawerRoundsLiveObjects{0};
quintptr drawerRoundsPreviousAdd = 0;
quintptr drawerRoundsPreviousRemove = 0;

void drawerRoundsObjectAdded(QObject* object)
{
    drawerRoundsLiveObjects.fetch_add(1, std::memory_order_relaxed);
    if (drawerRoundsPreviousAdd)
        reinterpret_cast<void (*)(QObject*)>(drawerRoundsPreviousAdd)(object);
}

void drawerRoundsObjectRemoved(QObject* object)
{
    drawerRoundsLiveObjects.fetch_sub(1, std::memory_order_relaxed);
    if (drawerRoundsPreviousRemove)
        reinterpret_cast<void (*)(QObject*)>(drawerRoundsPreviousRemove)(object);
}

// Counts the QObjects made and destroyed while it lives (those alive before are not counted: the
// figure is compared with itself).
class DrawerRoundsObjectCounter {
public:
    DrawerRoundsObjectCounter()
    {
        drawerRoundsPreviousAdd = qtHookData[drawerRoundsAddObjectHook];
        drawerRoundsPreviousRemove = qtHookData[drawerRoundsRemoveObjectHook];
        qtHookData[drawerRoundsAddObjectHook] = reinterpret_cast<quintptr>(&drawerRoundsObjectAdded);
        qtHookData[drawerRoundsRemoveObjectHook] = reinterpret_cast<quintptr>(&drawerRoundsObjectRemoved);
    }
    ~DrawerRoundsObjectCounter()
    {
        qtHookData[drawerRoundsAddObjectHook] = drawerRoundsPreviousAdd;
        qtHookData[drawerRoundsRemoveObjectHook] = drawerRoundsPreviousRemove;
    }
    DrawerRoundsObjectCounter(const DrawerRoundsObjectCounter&) = delete;
    DrawerRoundsObjectCounter& operator=(const DrawerRoundsObjectCounter&) = delete;
    qint64 live() const { return drawerRoundsLiveObjects.load(); }
};

struct DrawerRoundsFigures {
    qint64 objects = 0;
    qsizetype widgets = 0;
    qint64 pictureBytes = 0;
    int pictures = 0;
    // Widgets by class, so a difference names what stayed.
    QMap<QString, int> widgetClasses;
};

QMap<QString, int> drawerRoundsWidgetClasses()
{
    QMap<QString, int> classes;
    for (const QWidget* widget : QApplication::allWidgets())
        ++classes[QString::fromLatin1(widget->metaObject()->className())];
    return classes;
}

// "Class: before -> after" for each class whose count changed.
std::string drawerRoundsWidgetDifference(const QMap<QString, int>& before, const QMap<QString, int>& after)
{
    QStringList lines;
    QMap<QString, int> all = before;
    all.insert(after);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (before.value(it.key()) != after.value(it.key()))
            lines << QStringLiteral("%1: %2 -> %3").arg(it.key()).arg(before.value(it.key())).arg(after.value(it.key()));
    return lines.join(u'\n').toStdString();
}

class HoverDrawerRoundsOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as HoverDrawerRoundsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.apple.Terminal")
                terminalTile = i;
        ASSERT_GE(terminalTile, 0);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        ASSERT_NE(delegate->windowPreviews(), nullptr);
    }

    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    // Scans and captures run on worker threads: each step of the program's clock waits for the
    // jobs it started, until the condition holds; the deadline only bounds a fault on a busy machine.
    bool settleUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 180000) {
            settle(20ms);
            if (!settleWork(done))
                QThread::msleep(5);
        }
        return done();
    }

    // The pointer moved along a path to that point of the strip where the server shows it, the
    // desktop told too; whether the program had the server's event there.
    bool movePointerOnStrip(QPoint at)
    {
        const std::optional<QPoint> global = user.onScreen(strip, at);
        if (!global)
            return false;
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*global)));
        return user.moveOnto(*global);
    }
    // The pointer moved along a path to the screen's lower right, away from the panel and its
    // drawers, where the program has no window to hear it; whether the server has it there.
    bool movePointerAway()
    {
        const QPoint away = QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(200, 150);
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(away)));
        user.moveAlong(away);
        return user.keyboard().pointerPosition() == away;
    }

    // One round: every drawer shown beside the panel and closed, then Terminal's window previews
    // opened by resting on its tile, its pictures taken, and closed.
    void round()
    {
        const QPointF anchor = delegate->mainPanel()->panel().applicationDrawerAnchor();
        for (auto* owner : drawers->owners()) {
            owner->drawer().show(anchor, false, false);
            ASSERT_TRUE(owner->isVisible()) << qPrintable(owner->drawerID());
            settle(50ms);
            owner->hidePanel(true, false);
            settle(400ms);
            ASSERT_FALSE(owner->isVisible()) << qPrintable(owner->drawerID());
        }
        WindowPreviewDrawerController& previews = drawers->windowPreview();
        ASSERT_TRUE(movePointerOnStrip(strip->tileFrame(terminalTile).center())) << "the pointer came onto Terminal's tile";
        ASSERT_TRUE(settleUntil([&] { return previews.isDrawerShowing() && previews.session()->thumbnails().size() == 3; }))
            << "pictures: " << previews.session()->thumbnails().size();
        // Off the tile the previews close behind the pointer.
        ASSERT_TRUE(movePointerAway()) << "the pointer left the strip";
        ASSERT_TRUE(settleUntil([&] { return !previews.isDrawerShowing(); })) << "the previews closed as the pointer left";
        settle(400ms);
    }

    DrawerRoundsFigures figures(const DrawerRoundsObjectCounter& counter)
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        for (int i = 0; i < 3; ++i) {
            settle(1s);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const WindowPreviewThumbnailCacheStore& cache = delegate->windowPreviews()->thumbnails().cacheStore();
        return {counter.live(), QApplication::allWidgets().size(), cache.totalCost(), cache.count(), drawerRoundsWidgetClasses()};
    }

    HorizontalTileStrip* strip = nullptr;
    int terminalTile = -1;
    HoverDrawerInstances* drawers = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(HoverDrawerRoundsOnX11, TwoHundredRoundsOfEveryDrawerLeaveTheLiveObjectsAndPicturesOfTheFirst)
{
    // The panel stays up while the drawers come and go, though they take the keyboard focus under
    // the test's window system.
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("drawer-rounds-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("drawer-rounds-test")); }
    } keepPanelUp;
    const DrawerRoundsObjectCounter counter;
    // Three rounds first: the demo's assistants start running in the list meanwhile (their rows'
    // spinners come once), and every drawer has built what it keeps.
    int warmUpRounds = 3;
    for (int i = 0; i < warmUpRounds; ++i)
        ASSERT_NO_FATAL_FAILURE(round()) << "warm-up round " << i + 1;
    DrawerRoundsFigures first = figures(counter);
    // The assistants start on their own time, later on a busy machine: the warm-up goes on until a
    // round leaves the widgets as they were, so what the rounds are held to is the list at rest.
    for (int more = 0; more < 20; ++more) {
        ASSERT_NO_FATAL_FAILURE(round()) << "warm-up round " << ++warmUpRounds;
        const DrawerRoundsFigures again = figures(counter);
        const bool atRest = again.widgetClasses == first.widgetClasses;
        first = again;
        if (atRest)
            break;
    }
    EXPECT_EQ(first.pictures, 3);
    EXPECT_GT(first.pictureBytes, 0);
    for (int i = warmUpRounds; i < drawerRoundsCount; ++i)
        ASSERT_NO_FATAL_FAILURE(round()) << "round " << i + 1;
    const DrawerRoundsFigures last = figures(counter);
    const int poolSlack = drawerRoundsObjectsPerPoolThread * (QThreadPool::globalInstance()->maxThreadCount() + SerialQueue::sharedPoolThreads());
    EXPECT_LE(last.objects, first.objects + poolSlack) << "QObjects made by the rounds and still alive";
    EXPECT_EQ(last.widgets, first.widgets) << drawerRoundsWidgetDifference(first.widgetClasses, last.widgetClasses);
    EXPECT_EQ(last.pictures, first.pictures);
    EXPECT_EQ(last.pictureBytes, first.pictureBytes);
    EXPECT_LE(last.pictureBytes, WindowPreviewThumbnailCacheStore::defaultCostLimit);
}

} // namespace
