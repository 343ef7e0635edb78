#include "Quaymark/Services/WindowLayout/WindowLayoutControllerFixture.hpp"
#include "Services/WindowLayout/WindowLayoutGeometry.hpp"

#include <QKeyEvent>
#include <QWidget>

namespace quaymark {
namespace {

using platform::GlobalEvent;
using platform::GlobalEventType;

const QKeyCombination kShortcut(Qt::ControlModifier, Qt::Key_L);

class KeyRecordingWidget final : public QWidget {
public:
    bool sawEscape = false;

protected:
    void keyPressEvent(QKeyEvent* event) override { sawEscape = sawEscape || event->key() == Qt::Key_Escape; }
};

using WindowLayoutControllerTest = WindowLayoutControllerFixture;

TEST_F(WindowLayoutControllerTest, APickMovesTheWindowRecordsTheLayoutAndOffersTheOtherHalf)
{
    openPalette();
    EXPECT_EQ(controller->model().appName(), QStringLiteral("Terminal"));
    EXPECT_EQ(controller->model().windowSize(), QSizeF(1000, 700));
    EXPECT_FALSE(controller->model().canRestoreSize());
    EXPECT_TRUE(controller->isTickerRunning());
    EXPECT_TRUE(controller->hasEventMonitors());

    controller->apply(WindowLayout::leftHalf, kDisplay);
    EXPECT_FALSE(palette.visible);
    waitForApplied();
    // The left half of the visible 1512 x 950 (screen y 0 up), top-left y 982 - 950.
    EXPECT_EQ(bounds(11), QRectF(0, 32, 756, 950));
    EXPECT_TRUE(applied[0].moved);
    EXPECT_EQ(recorded, (std::vector<RecordedLayout>{{200, kDisplay, WindowLayout::leftHalf}}));
    EXPECT_EQ(desktop->frontmostPid(), 200);
    ASSERT_EQ(assist.currentMode, WindowLayoutAssistMode::pill);
    EXPECT_EQ(assist.pillCenter, QPointF(1134, 475));
    EXPECT_EQ(controller->sizeRecords().record(11), (WindowLayoutSizeRecord{{1000, 700}, {756, 950}}));

    // The pill opens the list: Notes (the window behind) first, then Zed; never Terminal.
    library = {LaunchpadAppInfo{QStringLiteral("preview"), QStringLiteral("Preview")}};
    configuration->set(QStringLiteral("{\"preview\":\"pv\"}"), QString::fromLatin1(ApplicationSearchAliasCodec::kConfigurationKey));
    assist.onExpand();
    ASSERT_EQ(assist.currentMode, WindowLayoutAssistMode::list);
    EXPECT_EQ(libraryRefreshes, 1);
    ASSERT_EQ(assist.listed.size(), 2);
    EXPECT_EQ(assist.listed[0].pid, 300);
    EXPECT_EQ(assist.listed[1].pid, 400);
    EXPECT_EQ(assist.installed.size(), 1);
    EXPECT_EQ(assist.aliases.value(QStringLiteral("preview")), QStringLiteral("pv"));

    // Notes fills the right half, unclamped, and is remembered there.
    assist.onPick(WindowLayoutFillChoice{assist.listed[0], {}});
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::hidden);
    waitForApplied(2);
    EXPECT_EQ(bounds(21), QRectF(756, 32, 756, 950));
    EXPECT_EQ(recorded.back(), (RecordedLayout{300, kDisplay, WindowLayout::rightHalf}));
    EXPECT_EQ(desktop->frontmostPid(), 300);
}

TEST_F(WindowLayoutControllerTest, AMoveThatFailsRecordsNothingAndOffersNothing)
{
    openPalette();
    desktop->closeWindow(11);
    controller->apply(WindowLayout::leftHalf, kDisplay);
    waitForApplied();
    EXPECT_FALSE(applied[0].moved);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::hidden);
    EXPECT_FALSE(controller->isTickerRunning());
}

TEST_F(WindowLayoutControllerTest, OnlyHalvesWithoutKeepSizeOfferTheOtherHalf)
{
    struct Case {
        WindowLayout layout;
        bool keepsSize;
        QRectF bounds;
        bool offers;
    };
    const Case cases[] = {
        {WindowLayout::rightHalf, false, {756, 32, 756, 950}, true},
        {WindowLayout::bottomHalf, false, {0, 507, 1512, 475}, true},
        {WindowLayout::fill, false, {0, 32, 1512, 950}, false},
        {WindowLayout::topLeft, false, {0, 32, 756, 475}, false},
        // The window keeps its 1000 x 700 and sits at the left of the visible frame.
        {WindowLayout::leftHalf, true, {0, 157, 1000, 700}, false},
    };
    for (const Case& c : cases) {
        desktop->moveWindow(11, {100, 100, 1000, 700});
        applied.clear();
        recorded.clear();
        openPalette();
        if (controller->model().keepsSize() != c.keepsSize)
            controller->toggleKeepsSize();
        controller->apply(c.layout, kDisplay);
        waitForApplied();
        EXPECT_EQ(bounds(11), c.bounds) << windowlayout::toRaw(c.layout).toStdString();
        EXPECT_EQ(assist.currentMode == WindowLayoutAssistMode::pill, c.offers) << windowlayout::toRaw(c.layout).toStdString();
        EXPECT_EQ(recorded.size(), 1u);
        controller->dismiss();
    }
    // The switch was stored for the next palette.
    EXPECT_TRUE(configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.windowLayoutKeepsSize; }));
}

TEST_F(WindowLayoutControllerTest, LateTargetsAreDroppedByTheGeneration)
{
    controller->show();
    controller->dismiss();
    controller->show();
    controller->show();
    ASSERT_TRUE(waitUntil([&] { return palette.shows > 0; }));
    // Let every search come back: only the newest one showed a palette.
    QCoreApplication::processEvents();
    WindowFrameEngine::queue().waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(palette.shows, 1);
    EXPECT_EQ(beeps, 0);

    // A pick's offer is dropped when the user moved on before the move came back.
    controller->apply(WindowLayout::leftHalf, kDisplay);
    controller->show();
    waitForApplied();
    EXPECT_EQ(recorded.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return palette.shows == 2; }));
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::hidden);
}

TEST_F(WindowLayoutControllerTest, WhatDismissesAndWhatDoesNot)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        bool dismisses;
    };
    KeyRecordingWidget window;
    window.show();
    QWidget panel;
    panel.setProperty(kWindowLayoutPanelIdentifier, true);
    panel.show();
    const auto send = [this](GlobalEventType type, quint16 key = 0) {
        GlobalEvent event;
        event.type = type;
        event.keyCode = key;
        desktop->eventMonitor().send(event);
    };
    const auto press = [](QWidget& target) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &down);
    };
    bool escapeReachedWindow = false;
    const Case cases[] = {
        {"Escape in another program", [&] { send(GlobalEventType::KeyDown, WindowLayoutController::kEscapeKeyCode); }, true},
        {"another key in another program", [&] { send(GlobalEventType::KeyDown, 0); }, false},
        {"a click in another program", [&] { send(GlobalEventType::LeftMouseDown); }, true},
        {"a right click in another program", [&] { send(GlobalEventType::RightMouseDown); }, true},
        {"a click on a palette panel", [&] { press(panel); }, false},
        {"a click on another window of the program", [&] { press(window); }, true},
        {"Escape in the program",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&window, &key);
             escapeReachedWindow = escapeReachedWindow || window.sawEscape;
         },
         true},
        {"the target application activated", [&] { desktop->activate(200); }, false},
        {"another application activated", [&] { desktop->activate(300); }, true},
        {"the program itself activated (the fill list takes the keyboard)", [&] { desktop->activate(kOwnPid); }, false},
    };
    for (const Case& c : cases) {
        desktop->activate(200);
        openPalette();
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(!palette.visible, c.dismisses) << c.name;
        EXPECT_EQ(controller->hasEventMonitors(), !c.dismisses) << c.name;
        controller->dismiss();
    }
    EXPECT_FALSE(escapeReachedWindow);
    EXPECT_EQ(desktop->eventMonitor().monitorCount(), 0);
}

TEST_F(WindowLayoutControllerTest, TheShortcutTogglesAndTheSettingsSwitchIt)
{
    EXPECT_EQ(memoryEnabled, true);
    ASSERT_TRUE(hotKeys->shortcut(QStringLiteral("windowLayout")));
    EXPECT_TRUE(hotKeys->deliver(kShortcut, true));
    ASSERT_TRUE(waitUntil([&] { return palette.visible; }));
    hotKeys->deliver(kShortcut, true);
    EXPECT_FALSE(palette.visible);

    // While the fill offer shows, a press closes it and opens no palette.
    assist.currentMode = WindowLayoutAssistMode::pill;
    hotKeys->deliver(kShortcut, true);
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::hidden);
    QCoreApplication::processEvents();
    WindowFrameEngine::queue().waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(palette.visible);

    openPalette();
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.windowLayoutEnabled = false; });
    controller->applySettings();
    EXPECT_FALSE(palette.visible);
    EXPECT_EQ(memoryEnabled, false) << "remembering needs the feature on";
    EXPECT_FALSE(hotKeys->shortcut(QStringLiteral("windowLayout")));

    configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.windowLayoutEnabled = true;
        c.windowLayoutRemembersPositions = false;
    });
    controller->applySettings();
    EXPECT_EQ(memoryEnabled, false);
    EXPECT_TRUE(hotKeys->shortcut(QStringLiteral("windowLayout")));
}

TEST_F(WindowLayoutControllerTest, TheTickerFeedsThePointerOnlyWhileSomethingShows)
{
    palette.panels = {{1, QPointF(656, 441)}, {2, QPointF(2000, 441)}};
    EXPECT_FALSE(controller->isTickerRunning());
    openPalette();
    // Over display 1's panel, 10 points in from its top left.
    desktop->movePointer(QPointF(666, 531));
    scheduler.advance(WindowLayoutController::kTickInterval);
    ASSERT_EQ(controller->model().currentDisplayID(), 1u);
    // Leaving it clears the hover once; the display stays current.
    controller->model().setHover(WindowLayoutPaletteModel::Hover{1, WindowLayout::fill, std::nullopt});
    desktop->movePointer(QPointF(10, 10));
    scheduler.advance(WindowLayoutController::kTickInterval);
    EXPECT_FALSE(controller->model().hover());
    controller->model().setHover(WindowLayoutPaletteModel::Hover{1, WindowLayout::fill, std::nullopt});
    desktop->movePointer(QPointF(20, 10));
    scheduler.advance(WindowLayoutController::kTickInterval);
    EXPECT_TRUE(controller->model().hover()) << "no second update once the pointer left";
    EXPECT_EQ(controller->model().currentDisplayID(), 1u);

    controller->dismiss();
    EXPECT_FALSE(controller->isTickerRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(WindowLayoutControllerTest, ThePillCountsDownUnlessThePointerRestsOnIt)
{
    openPalette();
    controller->apply(WindowLayout::leftHalf, kDisplay);
    waitForApplied();
    ASSERT_EQ(assist.currentMode, WindowLayoutAssistMode::pill);
    desktop->movePointer(assist.pillCenter);
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::pill);
    desktop->movePointer(QPointF(10, 10));
    scheduler.advance(std::chrono::milliseconds(3900));
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::pill);
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::hidden);
    EXPECT_FALSE(controller->isTickerRunning());
}

TEST_F(WindowLayoutControllerTest, RestoringGivesTheWindowItsSizeFromBeforeTheLayouts)
{
    openPalette();
    controller->apply(WindowLayout::leftHalf, kDisplay);
    waitForApplied();
    controller->dismiss();
    desktop->activate(200);
    openPalette();
    controller->apply(WindowLayout::rightHalf, kDisplay);
    waitForApplied(2);
    controller->dismiss();
    desktop->activate(200);
    openPalette();
    ASSERT_TRUE(controller->model().canRestoreSize());
    controller->restoreSize();
    ASSERT_TRUE(waitUntil([&] { return bounds(11).size() == QSizeF(1000, 700); }));
    // Centred on the right half (screen centre 1134, 475), kept inside the visible frame.
    EXPECT_EQ(bounds(11), QRectF(512, 157, 1000, 700));
    EXPECT_FALSE(controller->sizeRecords().record(11));
    EXPECT_EQ(recorded.size(), 2u) << "restoring records no layout";
}

TEST_F(WindowLayoutControllerTest, APickedApplicationIsFoundOrLaunchedAndPlacedInTheFreeHalf)
{
    struct Case {
        const char* name;
        WindowLayoutFillChoice choice;
        bool places;
        int beeps;
    };
    platform::RunningApplication zed = *desktop->platform().workspace->application(400);
    const Case cases[] = {
        {"a running application without a window", {zed, {}}, false, 0},
        {"an installed application is launched", {std::nullopt, QUrl::fromLocalFile(QStringLiteral("/Applications/Preview.app"))}, true, 0},
        {"a launch that fails", {std::nullopt, QUrl::fromLocalFile(QStringLiteral("/Applications/Missing.app"))}, false, 1},
    };
    for (const Case& c : cases) {
        desktop->moveWindow(11, {100, 100, 1000, 700});
        desktop->activate(200);
        applied.clear();
        beeps = 0;
        openPalette();
        controller->apply(WindowLayout::leftHalf, kDisplay);
        waitForApplied();
        ASSERT_EQ(assist.currentMode, WindowLayoutAssistMode::pill) << c.name;
        assist.onExpand();
        assist.onPick(c.choice);
        EXPECT_EQ(assist.currentMode, WindowLayoutAssistMode::hidden) << c.name;
        if (c.places) {
            waitForApplied(2);
            const qint32 pid = applied.back().pid;
            ASSERT_EQ(desktop->frontmostPid(), pid) << c.name;
            const auto windows = desktop->windowsOf(pid);
            ASSERT_FALSE(windows.isEmpty());
            EXPECT_EQ(windows.first()->bounds, QRectF(756, 32, 756, 950)) << c.name;
            EXPECT_EQ(recorded.back(), (RecordedLayout{pid, kDisplay, WindowLayout::rightHalf})) << c.name;
        } else {
            ASSERT_TRUE(waitUntil([&] { return beeps == c.beeps; })) << c.name;
            QCoreApplication::processEvents();
            WindowFrameEngine::queue().waitUntilIdle();
            QCoreApplication::processEvents();
            EXPECT_EQ(applied.size(), 1u) << c.name;
        }
        controller->dismiss();
    }
}

TEST_F(WindowLayoutControllerTest, TheProgramsOwnWindowIsArrangedDirectly)
{
    QWidget panelWindow;
    panelWindow.setAttribute(Qt::WA_ShowWithoutActivating);
    panelWindow.show();
    ownWindows = {&panelWindow};
    desktop->activate(kOwnPid);
    controller->show();
    EXPECT_EQ(beeps, 1) << "a panel is never arranged";
    EXPECT_EQ(palette.shows, 0);

    QWidget window;
    window.setMinimumSize(800, 300);
    window.setGeometry(100, 100, 1000, 700);
    window.show();
    ownWindows = {&panelWindow, &window};
    controller->show();
    ASSERT_TRUE(palette.visible);
    EXPECT_EQ(controller->model().windowSize(), QSizeF(1000, 700));
    controller->apply(WindowLayout::leftHalf, kDisplay);
    // 800 wide at least, centred on the half and kept inside the visible frame.
    EXPECT_EQ(window.geometry(), QRect(0, 32, 800, 950));
    EXPECT_EQ(controller->sizeRecords().record(WindowLayoutGeometry::ownWindowNumber(window)),
              (WindowLayoutSizeRecord{{1000, 700}, {800, 950}}));
    ASSERT_TRUE(waitUntil([&] { return assist.currentMode == WindowLayoutAssistMode::pill; }));
    EXPECT_TRUE(recorded.empty()) << "the program's own windows are not remembered";
}

TEST(WindowLayoutFillCandidates, RecentApplicationsComeFirstThenTheOthersByName)
{
    using platform::ActivationPolicy;
    const auto app = [](qint32 pid, const char* name, ActivationPolicy policy = ActivationPolicy::Regular) {
        platform::RunningApplication a;
        a.pid = pid;
        a.name = QString::fromUtf8(name);
        a.activationPolicy = policy;
        return a;
    };
    const QList<platform::RunningApplication> running = {
        app(1, "zed"), app(2, "Notes 10"), app(3, "Menu Clock", ActivationPolicy::Accessory), app(4, "notes 9"),
        app(5, "Placed"), app(6, "Quaymark"), app(7, "Atom"), app(8, "atom"), app(9, "Agent", ActivationPolicy::Prohibited),
    };
    struct Case {
        const char* name;
        QList<qint32> recent;
        QList<qint32> expected;
    };
    const Case cases[] = {
        {"no recent", {}, {7, 8, 4, 2, 1}},
        {"recent first, in order", {1, 4}, {1, 4, 7, 8, 2}},
        {"excluded and unknown recent ones skipped", {5, 3, 42, 6, 2, 2}, {2, 7, 8, 4, 1}},
    };
    for (const Case& c : cases) {
        QList<qint32> pids;
        for (const auto& a : WindowLayoutController::fillCandidates(c.recent, running, 5, 6))
            pids << a.pid;
        EXPECT_EQ(pids, c.expected) << c.name;
    }
}

} // namespace
} // namespace quaymark
