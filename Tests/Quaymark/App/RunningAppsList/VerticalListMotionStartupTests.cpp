#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "Support/ReduceMotionEnvironment.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QLayout>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <optional>

// The started program's vertical list on the demo desktop when what it lists changes: the rows
// that stay slide to their new places over 0.24 s, ease-in-out; an unchanged list moves nothing;
// with reduced motion or the panel animation off a change lands at once.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class VerticalListMotionStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The application rows are the app mode's (the time mode shows the time page).
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // Chrome is read only while Full Disk Access is in force; the demo desktop denies it.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        quaymark::testing::forceReduceMotion(false);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    // Starts the program and waits until Chrome's row and the row under it are shown at rest.
    void start()
    {
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(delegate->mainPanel(), nullptr);
        PanelController& shown = delegate->mainPanel()->panel();
        if (!shown.isShown())
            shown.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !shown.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(shown.isShown());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        list = panel->verticalListView()->verticalList();
        ASSERT_NE(list, nullptr);
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == QStringLiteral("com.google.Chrome")) {
                chromeID = app.id;
                chromePid = app.pid;
            }
        ASSERT_FALSE(chromeID.isEmpty());
        for (int i = 0; i < 10 && !(list->row(chromeID) && !list->row(chromeID)->chromeTabRows().isEmpty()); ++i)
            finishWork();
        ASSERT_NE(list->row(chromeID), nullptr);
        motion = list->findChild<QVariantAnimation*>(QStringLiteral("verticalListRowMotion"));
        ASSERT_NE(motion, nullptr) << "the list has its rows' motion";
        ASSERT_TRUE(waitForEvent([this] { return !list->isContentMoving(); }));
        const qsizetype index = list->rowIDs().indexOf(chromeID);
        ASSERT_GE(index, 0);
        ASSERT_LT(index + 1, list->rowIDs().size()) << "a row stands below Chrome's";
        below = list->row(list->rowIDs().at(index + 1));
        ASSERT_NE(below, nullptr);
        ASSERT_TRUE(below->isVisible());
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // The program's refreshes have read the desktop, and the list and its layout followed.
    void finishWork()
    {
        for (int i = 0; i < 3; ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(1s);
        }
        settle(Duration(0));
    }
    // From now on the motion stands still where it starts, until the test steps it.
    void holdMotion()
    {
        QObject::connect(motion, &QAbstractAnimation::stateChanged, motion, [this](QAbstractAnimation::State now) {
            if (now == QAbstractAnimation::Running) {
                ++motionsStarted;
                motion->pause();
            }
        });
    }
    // Steps the held motion to `milliseconds` and lets the layout follow.
    void stepMotion(int milliseconds)
    {
        motion->setCurrentTime(milliseconds);
        QCoreApplication::processEvents();
    }
    // A new Chrome window with two tabs, at the end of Chrome's windows in the list.
    void openChromeWindow()
    {
        platform::SimulatedBrowserWindow window;
        window.tabs = {platform::SimulatedTab{QStringLiteral("added-1"), QStringLiteral("Added one"),
                                              QStringLiteral("https://one.example/"), false},
                       platform::SimulatedTab{QStringLiteral("added-2"), QStringLiteral("Added two"),
                                              QStringLiteral("https://two.example/"), false}};
        const int tabRowsBefore = chromeTabRowCount();
        ASSERT_TRUE(desktop->openBrowserWindow(chromePid, window, QRectF(300, 120, 900, 700)).has_value());
        for (int i = 0; i < 10 && chromeTabRowCount() < tabRowsBefore + 2; ++i)
            finishWork();
    }
    int chromeTabRowCount() const { return int(list->row(chromeID)->chromeTabRows().size()); }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
    QVariantAnimation* motion = nullptr;
    QWidget* below = nullptr;
    QString chromeID;
    qint32 chromePid = 0;
    int motionsStarted = 0;
    // The reduce-motion override the test sets is put back afterwards.
    quaymark::testing::ScopedEnvironmentVariable reduceMotionVariable{"QUAYMARK_REDUCE_MOTION"};
};

} // namespace

TEST_F(VerticalListMotionStartup, AWindowAddedSlidesTheRowsBelowItToTheirPlaceEaseInOut)
{
    ASSERT_NO_FATAL_FAILURE(start());
    holdMotion();
    const int tabRowsBefore = chromeTabRowCount();
    const int before = below->y();
    QSignalSpy finished(list, &RunningAppsVerticalList::contentMotionFinished);

    ASSERT_NO_FATAL_FAILURE(openChromeWindow());
    ASSERT_EQ(chromeTabRowCount(), tabRowsBefore + 2) << "the new window's tabs are listed";
    ASSERT_GE(motionsStarted, 1) << "the change of the list's rows set them moving";
    EXPECT_TRUE(list->isContentMoving());
    EXPECT_EQ(below->y(), before) << "at the start of the motion the row below stands where it stood";

    // Along the way: at a quarter of the span ease-in-out has gone less than a quarter of the way,
    // at half of it half the way.
    stepMotion(60);
    const int quarter = below->y();
    stepMotion(120);
    const int half = below->y();
    EXPECT_TRUE(list->isContentMoving());
    EXPECT_TRUE(finished.isEmpty());
    stepMotion(240);
    ASSERT_TRUE(waitForEvent([&] { return !finished.isEmpty(); })) << "the list says when its rows rest";
    EXPECT_FALSE(list->isContentMoving());
    QCoreApplication::processEvents();
    const int rest = below->y();
    ASSERT_GT(rest, before + 20) << "the row below moved down by the new window's rows";
    EXPECT_GT(quarter, before);
    EXPECT_LT(quarter - before, (rest - before) / 4) << "ease-in: slow at first";
    EXPECT_NEAR(half, before + (rest - before) / 2.0, 2.0);
    EXPECT_LT(half, rest);

    // The row's place at rest is the layout's own: another pass leaves it there.
    list->layout()->invalidate();
    list->layout()->activate();
    EXPECT_EQ(below->y(), rest);
}

TEST_F(VerticalListMotionStartup, TheSameListAgainMovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    holdMotion();
    const int before = below->y();
    // A tab's title changes: the list is built again with the same applications, windows and tabs.
    QString tabID;
    for (const ChromeWindowTabsInfo& window : state->chromeTabsByChromeWindowID())
        if (tabID.isEmpty() && !window.tabs.isEmpty())
            tabID = window.tabs.first().chromeTabID;
    ASSERT_FALSE(tabID.isEmpty());
    const QString retitled = QStringLiteral("Retitled tab");
    ASSERT_TRUE(desktop->updateTab(chromePid, tabID, retitled, QStringLiteral("https://retitled.example/")));
    bool shown = false;
    for (int i = 0; i < 5 && !shown; ++i) {
        finishWork();
        for (const ChromeWindowTabsInfo& window : state->chromeTabsByChromeWindowID())
            for (const ChromeTabInfo& tab : window.tabs)
                shown = shown || tab.title == retitled;
    }
    ASSERT_TRUE(shown) << "the list took the new title";
    EXPECT_EQ(motionsStarted, 0) << "an unchanged layout signature starts no motion";
    EXPECT_FALSE(list->isContentMoving());
    EXPECT_EQ(below->y(), before);

    // A window added to the same program does move the rows (the case above is no blind spot).
    ASSERT_NO_FATAL_FAILURE(openChromeWindow());
    EXPECT_GE(motionsStarted, 1);
}

TEST_F(VerticalListMotionStartup, WithReducedMotionOrThePanelAnimationOffAChangeLandsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    holdMotion();
    struct Case {
        const char* what;
        bool reduceMotion;
        bool panelAnimation;
    };
    const Case cases[] = {
        {"the desktop asks for reduced motion", true, true},
        {"the panel animation is off", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        configuration->updateConfiguration(
            [&](QuaymarkConfiguration& next) { next.appearance.panelAnimationEnabled = c.panelAnimation; });
        ASSERT_EQ(configuration->configuration().appearance.panelAnimationEnabled, c.panelAnimation);
        const int tabRowsBefore = chromeTabRowCount();
        const int before = below->y();
        ASSERT_NO_FATAL_FAILURE(openChromeWindow());
        ASSERT_EQ(chromeTabRowCount(), tabRowsBefore + 2) << "the new window's tabs are listed";
        EXPECT_EQ(motionsStarted, 0) << "no motion starts";
        EXPECT_FALSE(list->isContentMoving());
        EXPECT_GT(below->y(), before + 20) << "the row below is at its new place at once";
    }
}
