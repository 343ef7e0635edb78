#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupDrag.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/Apps/KeptDockApp.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

// The group drag as the started program has it: on the demo desktop with Notion and Obsidian
// running, their note groups have headers; dragging one header below the other reorders the list
// and saves the application order where the panel reads it. The header is pressed, pulled and
// let go through XTest where the server shows it, under openbox (GroupDragStartupOnX11 under
// Xvfb; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct GroupDragNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class GroupDragStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(prepare());
        ASSERT_NO_FATAL_FAILURE(startAndShowPanel());
    }
    void prepare()
    {
        // The panel's views read and write the program's shared configuration; the test puts its
        // orders back.
        QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
        const auto before = shared.configuration().runningApps;
        restoreOrders = [before] {
            QuaymarkConfigurationStore::shared().updateConfiguration([&](QuaymarkConfiguration& c) {
                c.runningApps.verticalOrder = before.verticalOrder;
                c.runningApps.windowOrder = before.windowOrder;
            });
        };
        shared.updateConfiguration([](QuaymarkConfiguration& c) {
            c.runningApps.verticalOrder.clear();
            c.runningApps.windowOrder.clear();
        });

        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<GroupDragNoLoginItems>();
        ASSERT_TRUE(desktop->launch(QStringLiteral("notion.id"), false).has_value());
        ASSERT_TRUE(desktop->launch(QStringLiteral("md.obsidian"), false).has_value());
    }
    void startAndShowPanel()
    {
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i) {
            scheduler.advance(200ms);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->groupLayer() && view->verticalListView());
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        if (restoreOrders)
            restoreOrders();
    }

    RunningAppsVerticalList* list() const { return view->verticalListView()->verticalList(); }
    QString idOf(const QString& bundleIdentifier) const
    {
        for (const auto& app : view->listModel()->verticalApps())
            if (app.bundleIdentifier == bundleIdentifier)
                return app.id;
        return {};
    }

    std::function<void()> restoreOrders;
    PanelView* view = nullptr;
};

// The list's group headers dragged with the real pointer; the program's clock moves only in the
// case's steps.
class GroupDragOnX11 : public GroupDragStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as GroupDragStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_NO_FATAL_FAILURE(prepare());
        // The screens and the pointer are the X server's.
        platform.displays = std::make_shared<platform::QtDisplays>();
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        // The list shows the applications' rows under their groups' headers.
        navigator = &PanelListNavigator::shared();
        modeBefore = navigator->mode();
        if (navigator->mode() != PanelListNavigator::appMode)
            navigator->switchMode(PanelListNavigator::appMode, 0);
        ASSERT_NO_FATAL_FAILURE(startAndShowPanel());
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        user.releaseButtonsAndMenus();
        if (navigator)
            navigator->switchMode(modeBefore, 0);
        GroupDragStartup::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PanelListNavigator* navigator = nullptr;
    QString modeBefore;

    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(GroupDragOnX11, DraggingANotesHeaderBelowTheOtherReordersTheListAndSavesTheOrder)
{
    const QString notion = idOf(QStringLiteral("notion.id"));
    const QString obsidian = idOf(QStringLiteral("md.obsidian"));
    ASSERT_FALSE(notion.isEmpty());
    ASSERT_FALSE(obsidian.isEmpty());
    QStringList rows = list()->rowIDs();
    ASSERT_LT(rows.indexOf(notion), rows.indexOf(obsidian));
    const auto shownHeader = [&](const QString& id) -> PanelGroupHeader* {
        PanelGroupHeader* header = list()->groupHeader(QStringLiteral("a:") + id);
        return header && header->label()->isVisible() ? header : nullptr;
    };
    // The notes stores read on worker threads as the clock moves, the list building its headers
    // anew: until both headers have stood, shown and the same, for three seconds of it.
    QPointer<PanelGroupHeader> last;
    for (int round = 0, still = 0; round < 240 && still < 12; ++round) {
        scheduler.advance(250ms);
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
        QCoreApplication::processEvents();
        PanelGroupHeader* now = shownHeader(notion);
        still = now && now == last && shownHeader(obsidian) ? still + 1 : 0;
        last = now;
    }
    ASSERT_NE(shownHeader(notion), nullptr) << "two note groups with content: each has its header, shown";
    ASSERT_NE(shownHeader(obsidian), nullptr);

    // The wheel turned over the list (button 5 through the server) until Notion's and Obsidian's
    // headers show in it.
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("listSection"));
    ASSERT_NE(scroll, nullptr);
    const auto inView = [&](const QString& id) {
        PanelGroupHeader* shown = shownHeader(id);
        if (!shown)
            return false;
        const QRect viewport(scroll->viewport()->mapToGlobal(QPoint()), scroll->viewport()->size());
        const QRect at(shown->label()->mapToGlobal(QPoint()), shown->label()->size());
        return viewport.contains(at);
    };
    const std::optional<QPoint> overList = user.onScreen(scroll->viewport(), scroll->viewport()->rect().center());
    ASSERT_TRUE(overList.has_value());
    ASSERT_TRUE(user.moveOnto(*overList));
    for (int turn = 0; turn < 200 && !(inView(notion) && inView(obsidian)); ++turn) {
        const QPoint top = shownHeader(notion) ? shownHeader(notion)->label()->mapToGlobal(QPoint()) : QPoint();
        const int before = scroll->verticalScrollBar()->value();
        user.click(top.y() < scroll->viewport()->mapToGlobal(QPoint()).y() ? 4 : 5);
        user.stepUntil([&] { return scroll->verticalScrollBar()->value() != before; }, 2000);
    }
    ASSERT_TRUE(inView(notion) && inView(obsidian)) << "the wheel brought both headers into the list's view";

    // Press Notion's header and move down, then on two slots' worth, and let go.
    QWidget* label = shownHeader(notion)->label();
    ASSERT_TRUE(quaymark::testing::pressOn(user, label, label->rect().center()));
    user.moveAlong(QCursor::pos() + QPoint(0, 4));
    ASSERT_TRUE(user.stepUntil([&] { return bool(view->groupLayer()->reorder().session()); })) << "the header's drag begins";
    EXPECT_TRUE(view->groupLayer()->overlay()->isCovering());
    // The slot right below Obsidian's, wherever the two stand among the list's groups.
    const auto session = view->groupLayer()->reorder().session();
    const qsizetype obsidianSlot = session->order.indexOf(QStringLiteral("a:") + obsidian);
    ASSERT_GE(obsidianSlot, 0) << session->order.join(QLatin1Char(',')).toStdString();
    const double stackTop = session->stackTop;
    const std::optional<QPoint> below =
        user.onScreen(view->groupLayer()->overlay(), QPointF(40, stackTop + 30 * (obsidianSlot + 0.5)).toPoint());
    ASSERT_TRUE(below.has_value()) << "the panel rests on the screen";
    user.moveAlong(*below);
    ASSERT_TRUE(quaymark::testing::releaseLeft(user));

    // The order is in the configuration the panel reads, and the list follows it.
    const auto savedOrder = [] {
        return QuaymarkConfigurationStore::shared()
            .value(QStringLiteral("Quaymark.verticalRunningAppOrder.v1"), QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // The drop is handled once the release has been delivered.
    user.stepUntil([&] { return !savedOrder().isEmpty(); });
    const QStringList saved = savedOrder();
    ASSERT_TRUE(saved.contains(notion) && saved.contains(obsidian)) << saved.join(QLatin1Char(',')).toStdString();
    EXPECT_LT(saved.indexOf(obsidian), saved.indexOf(notion));
    rows = list()->rowIDs();
    EXPECT_LT(rows.indexOf(obsidian), rows.indexOf(notion));

    // The cover goes 0.30 s after the release.
    scheduler.advance(300ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->groupLayer()->reorder().session());
}

TEST_F(GroupDragStartup, AKeptApplicationThatIsNotRunningHasATileButNoRowInTheList)
{
    // Calculator, kept in the Dock, does not run: it has its tile, yet no row.
    delegate->appState()->setKeptApps({KeptDockApp{QStringLiteral("Calculator"), QStringLiteral("com.apple.calculator"),
                                                   QStringLiteral("/System/Applications/Calculator.app")}});
    QStringList kept;
    for (int i = 0; i < 20 && kept.isEmpty(); ++i) {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        scheduler.advance(500ms);
        QCoreApplication::processEvents();
        for (const RunningAppInfo& app : delegate->appState()->runningApps())
            if (!app.isRunning)
                kept.append(app.id);
    }
    ASSERT_FALSE(kept.isEmpty());
    QStringList tiles;
    for (const RunningAppInfo& app : view->listModel()->horizontalApps())
        tiles.append(app.id);
    const QStringList rows = list()->rowIDs();
    for (const QString& id : std::as_const(kept)) {
        EXPECT_TRUE(tiles.contains(id)) << id.toStdString();
        EXPECT_FALSE(rows.contains(id)) << id.toStdString();
    }
    for (const RunningAppInfo& app : view->listModel()->verticalApps())
        EXPECT_TRUE(app.isRunning) << app.id.toStdString();
}

} // namespace
