#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Models/Apps/KeptDockApp.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QScopeGuard>

// The group drag as the started program has it: on the demo desktop with Notion and Obsidian
// running, their note groups have headers; dragging one header below the other reorders the list
// and saves the application order where the panel reads it.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct GroupDragNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

void sendStartupDragMouse(QWidget* widget, QEvent::Type type, const QPointF& global, Qt::MouseButton button,
                          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class GroupDragStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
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

TEST_F(GroupDragStartup, DraggingANotesHeaderBelowTheOtherReordersTheListAndSavesTheOrder)
{
    const QString notion = idOf(QStringLiteral("notion.id"));
    const QString obsidian = idOf(QStringLiteral("md.obsidian"));
    ASSERT_FALSE(notion.isEmpty());
    ASSERT_FALSE(obsidian.isEmpty());
    QStringList rows = list()->rowIDs();
    ASSERT_LT(rows.indexOf(notion), rows.indexOf(obsidian));
    PanelGroupHeader* header = list()->groupHeader(QStringLiteral("a:") + notion);
    ASSERT_NE(header, nullptr) << "two note groups with content: each has its header";
    ASSERT_NE(list()->groupHeader(QStringLiteral("a:") + obsidian), nullptr);

    // Press Notion's header and move down two slots' worth, then release.
    QWidget* label = header->label();
    const QPointF start = label->mapToGlobal(QPointF(label->rect().center()));
    sendStartupDragMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendStartupDragMouse(label, QEvent::MouseMove, start + QPointF(0, 4), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(view->groupLayer()->reorder().session());
    EXPECT_TRUE(view->groupLayer()->overlay()->isCovering());
    // The slot right below Obsidian's, wherever the two stand among the list's groups.
    const auto session = view->groupLayer()->reorder().session();
    const qsizetype obsidianSlot = session->order.indexOf(QStringLiteral("a:") + obsidian);
    ASSERT_GE(obsidianSlot, 0) << session->order.join(QLatin1Char(',')).toStdString();
    const double stackTop = session->stackTop;
    const QPointF below = view->groupLayer()->overlay()->mapToGlobal(QPointF(40, stackTop + 30 * (obsidianSlot + 0.5)));
    sendStartupDragMouse(label, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    sendStartupDragMouse(label, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();

    // The order is in the configuration the panel reads, and the list follows it.
    const QStringList saved = QuaymarkConfigurationStore::shared()
                                  .value(QStringLiteral("Quaymark.verticalRunningAppOrder.v1"), QString())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
