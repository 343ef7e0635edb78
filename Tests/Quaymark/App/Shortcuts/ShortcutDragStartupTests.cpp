#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "App/Shortcuts/ShortcutDragWiring.hpp"
#include "Models/Shortcuts/ShortcutDragPayload.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Shortcuts/ShortcutReorderController.hpp"
#include "Support/RunningAppsList/IconDragItem.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"
#include "Views/DockTiles/MainGridDropZone.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

#include <QMimeData>

// The shortcut drags as the started program has them: a button dragged with the mouse onto another
// is saved and shown there by a second start; an application from the drawer dropped on the dock row becomes
// one shortcut; a drag another program made up is turned away; showing the panel drops unused
// placeholders and keeps the shortcuts the user made.

using namespace quaymark;
using namespace std::chrono_literals;

namespace shortcut_drag_startup_test {

struct NoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

ShortcutItem link(const QString& title, const QString& uuid)
{
    ShortcutItem item;
    item.id = QUuid(uuid);
    item.title = title;
    item.value = QStringLiteral("https://%1.example").arg(title.toLower());
    item.kind = ShortcutKind::url;
    return item;
}

const ShortcutItem kAlpha = link(QStringLiteral("Alpha"), QStringLiteral("A1A1A1A1-0000-4000-8000-000000000001"));
const ShortcutItem kBeta = link(QStringLiteral("Beta"), QStringLiteral("B2B2B2B2-0000-4000-8000-000000000002"));
const ShortcutItem kGamma = link(QStringLiteral("Gamma"), QStringLiteral("C3C3C3C3-0000-4000-8000-000000000003"));

class ShortcutDragStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<NoLoginItems>();
    }
    void TearDown() override
    {
        QuaymarkDragSession::shared().finishLaunchpadAppDrag();
        ReorderSwapGate::lastSwapMouse.reset();
        DemoDesktopStartup::TearDown();
        QuaymarkConfigurationStore::shared().updateConfiguration(
            [&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = sharedShowedRunningApps; });
    }
    bool sharedShowedRunningApps = QuaymarkConfigurationStore::shared().configuration().appSettings.showRunningApps;

    // Starts with `shortcuts` in front of the demo's own, and shows the panel.
    void start(const QList<ShortcutItem>& shortcuts, bool showRunningApps = true)
    {
        prepareDelegate = [this, shortcuts, showRunningApps](AppDelegate&) {
            configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
                c.appSettings.showRunningApps = showRunningApps;
                if (!shortcuts.isEmpty())
                    c.appSettings.shortcuts = shortcuts + c.appSettings.shortcuts;
            });
        };
        // The panel's views read the program's shared configuration.
        QuaymarkConfigurationStore::shared().updateConfiguration(
            [&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = showRunningApps; });
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->shortcutDrags(), nullptr);
        showPanel();
    }
    void showPanel()
    {
        ASSERT_NE(delegate->mainPanel(), nullptr);
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i) {
            scheduler.advance(200ms);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(panel.isShown());
    }
    void restart()
    {
        ASSERT_TRUE(configuration->flush().has_value());
        delegate.reset();
        QCoreApplication::processEvents();
        prepareDelegate = nullptr;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }
    ShortcutReorderController& controller() { return delegate->shortcutDrags()->controller(); }
    QStringList titles() const
    {
        QStringList titles;
        for (const ShortcutItem& item : delegate->appState()->settings().shortcuts)
            titles.append(item.title);
        return titles;
    }
    ShortcutsWidgetView* widget() const
    {
        auto* dock = dynamic_cast<DockPanel*>(delegate->mainPanel()->panel().panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view ? qobject_cast<ShortcutsWidgetView*>(view->shortcutsWidget()) : nullptr;
    }
    HorizontalTileStrip* strip() const
    {
        auto* dock = dynamic_cast<DockPanel*>(delegate->mainPanel()->panel().panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
    }
};

TEST_F(ShortcutDragStartup, AButtonDraggedWithTheMouseOntoAnotherIsSavedAndShownThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta, kGamma}, false));
    ShortcutsWidgetView* shown = widget();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isDockRowMode());
    ASSERT_EQ(shown->buttonIDs().mid(0, 3), (QList<QUuid>{kAlpha.id, kBeta.id, kGamma.id}));
    ShortcutButton* alpha = shown->button(kAlpha.id);
    ShortcutButton* gamma = shown->button(kGamma.id);
    ASSERT_TRUE(alpha && gamma);

    // Press Alpha, move past the drag distance, over Gamma's right half, and let go there.
    const QPoint press = alpha->rect().center();
    sendMouseEvent(alpha, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouseEvent(alpha, QEvent::MouseMove, press + QPoint(ShortcutButton::kDragDistance + 1, 0), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(controller().isDraggingShortcut()) << "the button's drag runs through the controller";
    const QPoint overGamma = alpha->mapFromGlobal(gamma->mapToGlobal(QPoint(gamma->width() - 2, gamma->height() / 2)));
    sendMouseEvent(alpha, QEvent::MouseMove, overGamma, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(shown->model().orderedShortcuts(ShortcutSection::common).value(2).id, kAlpha.id)
        << "the widget shows the draft while the button is dragged";
    EXPECT_EQ(titles().mid(0, 3), (QStringList{"Alpha", "Beta", "Gamma"})) << "nothing saved before the drop";
    sendMouseEvent(alpha, QEvent::MouseButtonRelease, overGamma, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller().isDraggingShortcut());
    EXPECT_EQ(titles().mid(0, 3), (QStringList{"Beta", "Gamma", "Alpha"}));

    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->buttonIDs().mid(0, 3), (QList<QUuid>{kBeta.id, kGamma.id, kAlpha.id})) << "a second start shows it there";
}

TEST_F(ShortcutDragStartup, AnApplicationDragThatThisProgramDidNotStartIsTurnedAway)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta}));
    const QStringList before = titles();
    const LaunchpadAppDragPayload forged{QStringLiteral("x"), QStringLiteral("Forged"), std::nullopt,
                                         QStringLiteral("/tmp/forged.desktop")};
    auto data = std::make_unique<QMimeData>();
    data->setData(QuaymarkPasteboardTypes::launchpadApp, forged.dragText().toUtf8());
    EXPECT_EQ(controller().updateShortcutDrop(*data, QPointF(5, 5), ShortcutSection::common, kBeta.id, false),
              ShortcutReorderController::DropOperation::none);
    EXPECT_FALSE(controller().performShortcutDrop(*data, QPointF(5, 5), ShortcutSection::common, kBeta.id, false));
    EXPECT_FALSE(controller().launchpadShortcutShadow());
    EXPECT_EQ(titles(), before);
}

TEST_F(ShortcutDragStartup, AnApplicationFromTheDrawerDroppedOnTheDockRowBecomesOneShortcut)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    HorizontalTileStrip* row = strip();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->followsDockOrder());
    const qsizetype before = delegate->appState()->settings().shortcuts.size();
    const LaunchpadAppDragPayload payload{QStringLiteral("notes"), QStringLiteral(" Notes \n"), std::nullopt,
                                          QStringLiteral("/usr/share/applications/org.example.Notes.desktop")};
    MainGridDropZone& zone = delegate->dockTiles()->dropZone();
    const QPointF point = QPointF(row->mapToGlobal(row->tileFrame(0).center()));
    for (int drop = 0; drop < 2; ++drop) {
        zone.iconDragMoved(IconDragItem::quickApp(payload), point);
        const std::optional<IconDrop> landed = zone.iconDragDropped(IconDragItem::quickApp(payload), point);
        ASSERT_TRUE(landed.has_value()) << drop;
        landed->commit();
        QCoreApplication::processEvents();
    }
    const QList<ShortcutItem>& shortcuts = delegate->appState()->settings().shortcuts;
    ASSERT_EQ(shortcuts.size(), before + 1) << "a second drop of the same application adds no second shortcut";
    const auto added = std::find_if(shortcuts.begin(), shortcuts.end(),
                                    [&](const ShortcutItem& s) { return s.value == payload.appPath; });
    ASSERT_NE(added, shortcuts.end());
    EXPECT_EQ(added->title, QStringLiteral("Notes"));
    EXPECT_EQ(added->kind, ShortcutKind::app);
    EXPECT_EQ(added->symbolName, QStringLiteral("app.fill"));
    EXPECT_FALSE(delegate->appState()->uncommonShortcutIDs().contains(added->id));
    EXPECT_TRUE(row->tileKeys().contains(UnifiedDockOrder::shortcutKey(added->id))) << "the row shows its tile";
}

TEST_F(ShortcutDragStartup, ShowingThePanelDropsUnusedPlaceholdersAndKeepsTheShortcutsTheUserMade)
{
    ShortcutItem emptied = kBeta;
    emptied.value.clear();
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, ShortcutItem::empty(), emptied}));
    EXPECT_EQ(titles().mid(0, 2), (QStringList{"Alpha", "Beta"}))
        << "the blank placeholder went; the shortcut whose target was emptied stays";
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(titles().mid(0, 2), (QStringList{"Alpha", "Beta"})) << "and that was saved";
}

} // namespace shortcut_drag_startup_test
