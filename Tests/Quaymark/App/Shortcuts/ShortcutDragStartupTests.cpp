#include "Quaymark/App/AppLibrary/ApplicationDrawerFromThePanel.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupDrag.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "App/Shortcuts/ShortcutDragWiring.hpp"
#include "Foundation/Clock.hpp"
#include "Models/Shortcuts/ShortcutDragPayload.hpp"
#include "Support/UnchangedFor.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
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
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QThread>

// The shortcut drags as the started program has them: a button dragged with the pointer onto
// another is saved and shown there by a second start, on the own grid and in the dock row; an
// application from the drawer dropped on the dock row becomes one shortcut, and one dragged with
// the pointer onto the own grid becomes a shortcut where it was let go; a drag another program made
// up is turned away; the grid's buttons slide to new places only while motion is allowed; showing
// the panel drops unused placeholders and keeps the shortcuts the user made; a web shortcut's
// preview drawer offers the shortcut's menu. The pointer's cases press, move, let go and click
// through XTest where the server shows the target (ShortcutDragStartupOnX11 under Xvfb and
// openbox; skipped elsewhere).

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
        // Only the demo's desktop entries are read, not the machine's.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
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
        QuaymarkConfigurationStore::shared().updateConfiguration([&](QuaymarkConfiguration& c) {
            c.appSettings.showRunningApps = sharedShowedRunningApps;
            c.appearance.panelAnimationEnabled = sharedPanelAnimation;
        });
        previousDataDirs.reset();
    }
    bool sharedShowedRunningApps = QuaymarkConfigurationStore::shared().configuration().appSettings.showRunningApps;
    bool sharedPanelAnimation = QuaymarkConfigurationStore::shared().configuration().appearance.panelAnimationEnabled;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
    // The reduce-motion override as it was before the case.
    quaymark::testing::ScopedEnvironmentVariable reduceMotionVariable{"QUAYMARK_REDUCE_MOTION"};

    bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            scheduler.advance(50ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    // Motion as the panel's views and the central state read it.
    void allowMotion(bool panelAnimation, bool reduceMotion)
    {
        const auto set = [panelAnimation](QuaymarkConfiguration& c) { c.appearance.panelAnimationEnabled = panelAnimation; };
        configuration->updateConfiguration(set);
        QuaymarkConfigurationStore::shared().updateConfiguration(set);
        quaymark::testing::forceReduceMotion(reduceMotion);
    }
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

// The shortcut drags with the real pointer: pressed, moved and let go through XTest where the
// server shows the target, under openbox. The program's clock moves only in the case's own steps.
class ShortcutDragOnX11 : public ShortcutDragStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ShortcutDragStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_NO_FATAL_FAILURE(ShortcutDragStartup::SetUp());
        // The screens and the pointer are the X server's.
        platform.displays = std::make_shared<platform::QtDisplays>();
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        user.releaseButtonsAndMenus();
        ShortcutDragStartup::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool pressOn(QWidget* widget, QPoint point) { return quaymark::testing::pressOn(user, widget, point); }
    bool release() { return quaymark::testing::releaseLeft(user); }
    // Where the server shows this point of the widget once its window rests.
    QPoint onScreen(QWidget* widget, QPoint point)
    {
        const std::optional<QPoint> at = user.onScreen(widget, point);
        EXPECT_TRUE(at.has_value()) << "the widget's window rests on the screen";
        return at.value_or(widget->mapToGlobal(point));
    }
    // The hand rests, the button held, until the reorder's guard between two swaps lets the next
    // one happen (the program times it by the machine's clock).
    void rest()
    {
        EXPECT_TRUE(user.stepUntil([&] {
            const auto& session = controller().reorder();
            return session && !session->swapGuardHoldsUntil(SystemClock::shared().monotonic());
        })) << "a shortcut drag runs";
    }
    // The application drawer opened with a click on the panel's Apps shortcut (unless it is open),
    // its grid of all applications once filled.
    ApplicationDrawerAppGridView* drawerGridFromThePanel()
    {
        HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
        if (!drawers)
            return nullptr;
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        // A drawer still open from an earlier drag is the one the hand drags from again.
        if (!drawers->application().isPanelVisible()
            && !quaymark::testing::applicationDrawerFromThePanel(user, delegate->mainPanel()->panel(), drawers->application(),
                                                              [this](const std::function<bool()>& done) { return runUntil(done); }))
            return nullptr;
        ApplicationDrawerAppGridView* grid = nullptr;
        runUntil([&] {
            for (QWidget* candidate : QApplication::allWidgets())
                if (auto* view = qobject_cast<ApplicationDrawerAppGridView*>(candidate);
                    view && view->isVisible() && view->groupID == ApplicationDrawerView::allSectionID && view->apps().size() == 17)
                    grid = view;
            return grid != nullptr;
        });
        return grid;
    }
    // The index of an application in the drawer's grid.
    static std::optional<int> indexIn(const ApplicationDrawerAppGridView& grid, const QString& name)
    {
        for (int i = 0; i < grid.apps().size(); ++i)
            if (grid.apps()[i].app.name == name)
                return i;
        return std::nullopt;
    }
    // A button's cell in the dock row, where the server shows its middle.
    QPoint cellMiddle(ShortcutButton* button) { return button->mapFromGlobal(button->globalCellFrame().center().toPoint()); }

    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(ShortcutDragOnX11, AButtonDraggedWithTheMouseOntoAnotherIsSavedAndShownThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta, kGamma}, false));
    ShortcutsWidgetView* shown = widget();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isDockRowMode());
    ASSERT_EQ(shown->buttonIDs().mid(0, 3), (QList<QUuid>{kAlpha.id, kBeta.id, kGamma.id}));
    ShortcutButton* alpha = shown->button(kAlpha.id);
    ShortcutButton* gamma = shown->button(kGamma.id);
    ASSERT_TRUE(alpha && gamma);

    // Press Alpha, move past the drag distance, over Beta, and on over Gamma's right half, and let
    // go there.
    ShortcutButton* beta = shown->button(kBeta.id);
    ASSERT_NE(beta, nullptr);
    const QPoint overBeta = onScreen(beta, beta->iconFrame().center().toPoint());
    const QPoint overGamma = onScreen(gamma, QPoint(gamma->width() - 2, gamma->height() / 2));
    ASSERT_TRUE(pressOn(alpha, alpha->iconFrame().center().toPoint()));
    user.moveAlong(QCursor::pos() + QPoint(ShortcutButton::kDragDistance + 1, 0));
    ASSERT_TRUE(user.stepUntil([&] { return controller().isDraggingShortcut(); })) << "the button's drag runs through the controller";
    user.moveAlong(overBeta);
    ASSERT_TRUE(user.stepUntil([&] { return shown->model().orderedShortcuts(ShortcutSection::common).value(0).id == kBeta.id; })) << "Alpha took Beta's place";
    rest();
    user.moveAlong(overGamma);
    EXPECT_TRUE(user.stepUntil([&] { return shown->model().orderedShortcuts(ShortcutSection::common).value(2).id == kAlpha.id; }))
        << "the widget shows the draft while the button is dragged";
    EXPECT_EQ(titles().mid(0, 3), (QStringList{"Alpha", "Beta", "Gamma"})) << "nothing saved before the drop";
    ASSERT_TRUE(release());
    EXPECT_FALSE(controller().isDraggingShortcut());
    EXPECT_EQ(titles().mid(0, 3), (QStringList{"Beta", "Gamma", "Alpha"}));

    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->buttonIDs().mid(0, 3), (QList<QUuid>{kBeta.id, kGamma.id, kAlpha.id})) << "a second start shows it there";
}

TEST_F(ShortcutDragOnX11, AButtonDraggedWithTheMouseAlongTheDockRowIsSavedThereAndShownThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta, kGamma}));
    ShortcutsWidgetView* shown = widget();
    HorizontalTileStrip* row = strip();
    ASSERT_TRUE(shown && row);
    ASSERT_TRUE(shown->isDockRowMode());
    ASSERT_TRUE(row->followsDockOrder());
    const QString alphaKey = UnifiedDockOrder::shortcutKey(kAlpha.id);
    const QString gammaKey = UnifiedDockOrder::shortcutKey(kGamma.id);
    const qsizetype alphaAt = row->tileKeys().indexOf(alphaKey);
    const qsizetype gammaAt = row->tileKeys().indexOf(gammaKey);
    ASSERT_GE(alphaAt, 0);
    ASSERT_GT(gammaAt, alphaAt + 1) << "Beta stands between them";
    ShortcutButton* alpha = shown->button(kAlpha.id);
    ShortcutButton* gamma = shown->button(kGamma.id);
    ASSERT_TRUE(alpha && gamma);
    const QStringList savedBefore = delegate->dockTiles()->order().saved();

    // Press Alpha in its cell of the row (its item drag layer takes the mouse), pull it past the
    // drag distance and over Gamma's right half: the icon drag carries it there.
    ASSERT_NE(alpha->findChild<NativeItemDragHostView*>(), nullptr);
    const QRectF gammaCell = gamma->globalCellFrame();
    const QPoint drop = onScreen(gamma, gamma->mapFromGlobal(QPoint(int(gammaCell.right()) - 3, int(gammaCell.center().y()))));
    ASSERT_TRUE(pressOn(alpha, cellMiddle(alpha)));
    user.moveAlong(QCursor::pos() + QPoint(ShortcutButton::kDragDistance + 5, 0));
    ASSERT_TRUE(runUntil([] { return IconDragController::isDragging(); })) << "the icon drag controller runs the button's drag";
    ASSERT_TRUE(IconDragController::shared().session.has_value());
    EXPECT_EQ(IconDragController::shared().session->item, (IconDragItem{IconDragItem::Kind::dockTile, alphaKey}));
    EXPECT_FALSE(row->isDragging()) << "not the row's own tile drag";
    EXPECT_TRUE(controller().isDraggingShortcut());
    user.moveAlong(drop);
    EXPECT_TRUE(runUntil([&] { return row->tileKeys().indexOf(alphaKey) == row->tileKeys().indexOf(gammaKey) + 1; }))
        << "the row shows the draft while the button is dragged";
    EXPECT_EQ(delegate->dockTiles()->order().saved(), savedBefore) << "nothing saved before the drop";
    ASSERT_TRUE(release());
    ASSERT_TRUE(runUntil([&] { return !IconDragController::isDragging(); })) << "the icon landed";
    EXPECT_FALSE(controller().isDraggingShortcut());
    const QStringList saved = delegate->dockTiles()->order().saved();
    EXPECT_EQ(saved.indexOf(alphaKey), saved.indexOf(gammaKey) + 1) << "the drop saves the row's order";
    EXPECT_TRUE(runUntil([&] { return row->tileKeys().indexOf(alphaKey) == row->tileKeys().indexOf(gammaKey) + 1; }));

    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_NE(strip(), nullptr);
    const QStringList again = strip()->tileKeys();
    EXPECT_EQ(again.indexOf(alphaKey), again.indexOf(gammaKey) + 1) << "a second start shows it there";
}

TEST_F(ShortcutDragOnX11, AButtonLetGoOutsideTheDockRowKeepsTheSavedOrder)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta, kGamma}));
    ShortcutsWidgetView* shown = widget();
    HorizontalTileStrip* row = strip();
    ASSERT_TRUE(shown && row);
    const QStringList keysBefore = row->tileKeys();
    const QStringList savedBefore = delegate->dockTiles()->order().saved();
    ShortcutButton* alpha = shown->button(kAlpha.id);
    ShortcutButton* gamma = shown->button(kGamma.id);
    ASSERT_TRUE(alpha && gamma);
    ASSERT_NE(alpha->findChild<NativeItemDragHostView*>(), nullptr);
    const QPoint overGamma = onScreen(gamma, cellMiddle(gamma) + QPoint(4, 0));
    ASSERT_TRUE(pressOn(alpha, cellMiddle(alpha)));
    user.moveAlong(QCursor::pos() + QPoint(ShortcutButton::kDragDistance + 5, 0));
    ASSERT_TRUE(runUntil([] { return IconDragController::isDragging(); }));
    user.moveAlong(overGamma);
    // Far below the row, and let go there.
    const QPoint away = onScreen(row, QPoint(row->width() / 2, row->height() + 400));
    user.moveAlong(away);
    ASSERT_TRUE(release());
    ASSERT_TRUE(runUntil([&] { return !IconDragController::isDragging(); })) << "the icon flew back";
    EXPECT_FALSE(controller().isDraggingShortcut());
    EXPECT_EQ(delegate->dockTiles()->order().saved(), savedBefore);
    ASSERT_TRUE(runUntil([&] { return row->tileKeys() == keysBefore; }));
    EXPECT_EQ(row->tileKeys(), keysBefore) << "the tiles return to the saved order";
}

TEST_F(ShortcutDragOnX11, AnApplicationDraggedFromTheDrawerOntoTheGridBecomesAShortcutWhereItWasLetGo)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta, kGamma}, false));
    ShortcutsWidgetView* shown = widget();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isDockRowMode());
    ApplicationDrawerAppGridView* grid = drawerGridFromThePanel();
    ASSERT_NE(grid, nullptr) << "the drawer shows its grid of all applications";
    const std::optional<int> index = indexIn(*grid, QStringLiteral("Calculator"));
    ASSERT_TRUE(index.has_value());
    const QString path = standardizedPath(grid->apps()[*index].app.appURL);
    const qsizetype before = delegate->appState()->settings().shortcuts.size();

    // Press Calculator in the drawer and pull it: the drawer's own drag begins.
    ShortcutButton* beta = shown->button(kBeta.id);
    ASSERT_NE(beta, nullptr);
    const QRectF betaCell = beta->globalCellFrame();
    const QPoint drop = onScreen(beta, beta->mapFromGlobal(QPoint(int(betaCell.left()) + 3, int(betaCell.center().y()))));
    ASSERT_TRUE(pressOn(grid, grid->iconRect(grid->rectForItem(*index)).center().toPoint()));
    user.moveAlong(QCursor::pos() + QPoint(QApplication::startDragDistance() + 4, 0));
    ASSERT_TRUE(runUntil([] { return IconDragController::shared().session.has_value(); }));
    ASSERT_EQ(IconDragController::shared().session->item.kind, IconDragItem::Kind::quickApp);

    // Over the left part of Beta's cell: the gap opens in front of Beta.
    user.moveAlong(drop);
    const auto gapInFrontOfBeta = [&] {
        const std::optional<LaunchpadShortcutShadow> shadow = controller().launchpadShortcutShadow();
        return shadow && shown->buttonIDs().mid(0, 3) == QList<QUuid>{kAlpha.id, shadow->id(), kBeta.id};
    };
    EXPECT_TRUE(runUntil(gapInFrontOfBeta)) << "the grid opens a gap for the application in front of Beta";
    const std::optional<LaunchpadShortcutShadow> gap = controller().launchpadShortcutShadow();
    ASSERT_TRUE(gap.has_value());
    EXPECT_EQ(shown->buttonIDs().mid(0, 3), (QList<QUuid>{kAlpha.id, gap->id(), kBeta.id}));
    ASSERT_NE(shown->button(gap->id()), nullptr);
    EXPECT_TRUE(shown->button(gap->id())->look().dragged) << "the gap shows as an empty cell";

    ASSERT_TRUE(release());
    ASSERT_TRUE(runUntil([] { return !IconDragController::isDragging(); }));
    const QList<ShortcutItem>& shortcuts = delegate->appState()->settings().shortcuts;
    ASSERT_EQ(shortcuts.size(), before + 1);
    EXPECT_EQ(shortcuts[0].id, kAlpha.id);
    EXPECT_EQ(shortcuts[1].title, QStringLiteral("Calculator")) << "in front of the shortcut that followed the gap";
    EXPECT_EQ(shortcuts[1].value, path);
    EXPECT_EQ(shortcuts[1].kind, ShortcutKind::app);
    EXPECT_EQ(shortcuts[1].symbolName, QStringLiteral("app.fill"));
    EXPECT_EQ(shortcuts[2].id, kBeta.id);
    EXPECT_FALSE(controller().launchpadShortcutShadow()) << "the gap closes";
    EXPECT_FALSE(QuaymarkDragSession::shared().launchpadAppPayload()) << "the drawer's drag ended";
    EXPECT_EQ(shown->buttonIDs().value(1), shortcuts[1].id) << "the grid shows its button there";
}

TEST_F(ShortcutDragOnX11, TheGridsButtonsSlideToTheirNewPlacesOnlyWhileMotionIsAllowed)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta, kGamma}, false));
    ShortcutsWidgetView* shown = widget();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isDockRowMode());
    struct Case {
        const char* name;
        bool panelAnimation;
        bool reduceMotion;
        bool slides;
    };
    const Case cases[] = {
        {"panel animation on", true, false, true},
        {"panel animation off", false, false, false},
        {"reduced motion", true, true, false},
    };
    // Beta's cell and the slide as the widget laid them out at the change that gave Beta its
    // `index` in the draft (before the slide's first frame); the layout runs in the controller's
    // change, ahead of this.
    struct Seen {
        bool sliding = false;
        QPoint cell;
    };
    std::optional<Seen> seen;
    int watchedIndex = -1;
    const QObject watching;
    QObject::connect(&controller(), &ShortcutReorderController::changed, &watching, [&] {
        const auto order = shown->model().orderedShortcuts(ShortcutSection::common);
        ShortcutButton* beta = shown->button(kBeta.id);
        if (!seen && beta && order.value(watchedIndex).id == kBeta.id)
            seen = Seen{shown->isSlidingButtons(), beta->cell().topLeft()};
    });
    for (const Case& c : cases) {
        allowMotion(c.panelAnimation, c.reduceMotion);
        ShortcutButton* alpha = shown->button(kAlpha.id);
        ShortcutButton* beta = shown->button(kBeta.id);
        ShortcutButton* gamma = shown->button(kGamma.id);
        ASSERT_TRUE(alpha && beta && gamma) << c.name;
        // The grid at rest first: the panel's own slide or an earlier case's may still move it.
        const auto cells = [&] { return std::make_pair(alpha->cell().topLeft(), beta->cell().topLeft()); };
        ASSERT_TRUE(user.stepUntil([&] { return !shown->isSlidingButtons(); })) << c.name;
        ASSERT_TRUE(user.stepUntil(quaymark::testing::unchangedFor(10, cells))) << c.name;
        const QPoint alphaCell = alpha->cell().topLeft();
        const QPoint betaCell = beta->cell().topLeft();
        const QPoint backOnAlpha = onScreen(alpha, alpha->iconFrame().center().toPoint());
        const QPoint overBeta = onScreen(beta, beta->iconFrame().center().toPoint());
        const QPoint overGamma = onScreen(gamma, QPoint(gamma->width() - 2, gamma->height() / 2));
        // Alpha dragged over Beta, which moves into Alpha's cell, and on onto Gamma.
        seen.reset();
        watchedIndex = 0;
        ASSERT_TRUE(pressOn(alpha, alpha->iconFrame().center().toPoint())) << c.name;
        user.moveAlong(QCursor::pos() + QPoint(ShortcutButton::kDragDistance + 1, 0));
        ASSERT_TRUE(user.stepUntil([&] { return controller().isDraggingShortcut(); })) << c.name;
        user.moveAlong(overBeta);
        ASSERT_TRUE(user.stepUntil([&] { return shown->model().orderedShortcuts(ShortcutSection::common).value(0).id == kBeta.id; })) << c.name;
        rest();
        user.moveAlong(overGamma);
        ASSERT_TRUE(user.stepUntil([&] { return shown->model().orderedShortcuts(ShortcutSection::common).value(2).id == kAlpha.id; }))
            << c.name;
        ASSERT_EQ(shown->model().orderedShortcuts(ShortcutSection::common).value(0).id, kBeta.id) << c.name;
        ASSERT_TRUE(seen.has_value()) << c.name;
        EXPECT_EQ(seen->sliding, c.slides) << c.name;
        if (c.slides)
            EXPECT_EQ(seen->cell, betaCell) << c.name << ": the slide starts where Beta stood";
        else
            EXPECT_EQ(seen->cell, alphaCell) << c.name << ": Beta stands in its new cell at once";
        ASSERT_TRUE(runUntil([&] { return !shown->isSlidingButtons(); })) << c.name;
        EXPECT_EQ(beta->cell().topLeft(), alphaCell) << c.name << ": the slide ends in the new cell";

        // Pulled back over Beta's old cell and onto its own, and let go there: the buttons go back,
        // the same way.
        rest();
        seen.reset();
        watchedIndex = 1;
        user.moveAlong(overBeta);
        ASSERT_TRUE(user.stepUntil([&] { return shown->model().orderedShortcuts(ShortcutSection::common).value(1).id == kAlpha.id; })) << c.name;
        rest();
        user.moveAlong(backOnAlpha);
        ASSERT_TRUE(user.stepUntil([&] { return shown->model().orderedShortcuts(ShortcutSection::common).value(0).id == kAlpha.id; }))
            << c.name;
        ASSERT_EQ(shown->model().orderedShortcuts(ShortcutSection::common).value(1).id, kBeta.id) << c.name;
        ASSERT_TRUE(seen.has_value()) << c.name;
        EXPECT_EQ(seen->sliding, c.slides) << c.name;
        EXPECT_EQ(seen->cell, c.slides ? alphaCell : betaCell) << c.name;
        ASSERT_TRUE(release()) << c.name;
        ASSERT_TRUE(runUntil([&] { return !shown->isSlidingButtons(); })) << c.name;
        EXPECT_FALSE(controller().isDraggingShortcut()) << c.name;
        EXPECT_EQ(beta->cell().topLeft(), betaCell) << c.name;
        EXPECT_EQ(titles().mid(0, 3), (QStringList{"Alpha", "Beta", "Gamma"})) << c.name;
        ReorderSwapGate::lastSwapMouse.reset();
        // The hand goes away before the next drag.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    }

    // A shortcut that goes lets the ones behind it slide up.
    allowMotion(true, false);
    ShortcutButton* beta = shown->button(kBeta.id);
    ASSERT_NE(beta, nullptr);
    const QPoint alphaCell = shown->button(kAlpha.id)->cell().topLeft();
    const QPoint betaCell = beta->cell().topLeft();
    AppSettings settings = delegate->appState()->settings();
    settings.shortcuts.removeIf([](const ShortcutItem& item) { return item.id == kAlpha.id; });
    delegate->appState()->setSettings(settings);
    EXPECT_TRUE(shown->isSlidingButtons());
    EXPECT_EQ(beta->cell().topLeft(), betaCell);
    ASSERT_TRUE(runUntil([&] { return !shown->isSlidingButtons(); }));
    EXPECT_EQ(beta->cell().topLeft(), alphaCell);
}

TEST_F(ShortcutDragOnX11, AWebShortcutsPreviewDrawerOffersTheShortcutsMenu)
{
    ASSERT_NO_FATAL_FAILURE(start({kAlpha, kBeta}, false));
    ShortcutsWidgetView* shown = widget();
    ASSERT_NE(shown, nullptr);
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    previews.drawer().animationsAllowed = [] { return false; };
    ShortcutButton* beta = shown->button(kBeta.id);
    ASSERT_NE(beta, nullptr);
    // The pointer rests on Beta.
    ASSERT_TRUE(quaymark::testing::hoverOn(user, beta, beta->iconFrame().center().toPoint()));
    ASSERT_TRUE(runUntil([&] { return bool(previews.placement().menuProvider); }))
        << "the drawer takes the web shortcut with a menu";
    // The preview's "more" button, clicked, opens that menu.
    WebShortcutPreviewSection* section = nullptr;
    ASSERT_TRUE(runUntil([&] {
        auto* window = dynamic_cast<QWidget*>(previews.drawer().panel());
        section = window ? window->findChild<WebShortcutPreviewSection*>() : nullptr;
        return previews.isDrawerShowing() && section && section->moreButton() && section->moreButton()->isVisible();
    })) << "the drawer shows the web shortcut's preview";
    PreviewHeaderMoreButton* more = section->moreButton();
    ASSERT_TRUE(user.clickOn(more, more->rect().center()));
    QPointer<QMenu> menu;
    ASSERT_TRUE(runUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    })) << "the click opened the menu";
    EXPECT_EQ(menu, QPointer<QMenu>(more->openMenu()));
    QStringList rows;
    QAction* remove = nullptr;
    for (QAction* action : menu->actions()) {
        rows.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->text() == QStringLiteral("Delete"))
            remove = action;
    }
    EXPECT_EQ(rows.mid(0, 6), (QStringList{"Edit", "Delete", "-", "Options", "-", "New Shortcut"}));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, remove)) << "Delete chosen with the pointer";
    EXPECT_TRUE(runUntil([&] { return !titles().contains(QStringLiteral("Beta")); })) << "Delete removes the hovered shortcut";
    EXPECT_TRUE(titles().contains(QStringLiteral("Alpha")));
}

TEST_F(ShortcutDragOnX11, AnApplicationFromTheDrawerDroppedOnTheDockRowBecomesOneShortcut)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    HorizontalTileStrip* row = strip();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->followsDockOrder());
    const qsizetype before = delegate->appState()->settings().shortcuts.size();
    QString path;
    for (int drop = 0; drop < 2; ++drop) {
        SCOPED_TRACE(drop);
        // Calculator pressed in the drawer, pulled onto the row's first tile and let go there.
        ApplicationDrawerAppGridView* grid = drawerGridFromThePanel();
        ASSERT_NE(grid, nullptr) << "the drawer shows its grid of all applications";
        const std::optional<int> index = indexIn(*grid, QStringLiteral("Calculator"));
        ASSERT_TRUE(index.has_value());
        path = standardizedPath(grid->apps()[*index].app.appURL);
        const QPoint onTile = onScreen(row, row->tileFrame(0).center());
        ASSERT_TRUE(pressOn(grid, grid->iconRect(grid->rectForItem(*index)).center().toPoint()));
        user.moveAlong(QCursor::pos() + QPoint(QApplication::startDragDistance() + 4, 0));
        ASSERT_TRUE(runUntil([] { return IconDragController::shared().session.has_value(); }));
        ASSERT_EQ(IconDragController::shared().session->item.kind, IconDragItem::Kind::quickApp);
        user.moveAlong(onTile);
        IconDropZone* rowZone = &delegate->dockTiles()->dropZone();
        ASSERT_TRUE(runUntil([&] {
            const auto& session = IconDragController::shared().session;
            return session && session->zone == rowZone;
        })) << "the icon is over the row's drop zone";
        // Whether the zone took the drop (the icon lands in it) or not (it flies back), heard
        // beside the drag's own end.
        const auto committed = std::make_shared<std::optional<bool>>();
        auto& session = *IconDragController::shared().session;
        session.onEnd = [committed, earlier = session.onEnd](bool landed) {
            *committed = landed;
            if (earlier)
                earlier(landed);
        };
        ASSERT_TRUE(release());
        ASSERT_TRUE(runUntil([&] { return !IconDragController::isDragging() && committed->has_value(); })) << "the icon landed";
        EXPECT_TRUE(**committed) << "the row took the drop";
        EXPECT_EQ(delegate->appState()->settings().shortcuts.size(), before + 1);
        // The hand goes away before the next drag.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    }
    const QList<ShortcutItem>& shortcuts = delegate->appState()->settings().shortcuts;
    ASSERT_EQ(shortcuts.size(), before + 1) << "a second drop of the same application adds no second shortcut";
    const auto added = std::find_if(shortcuts.begin(), shortcuts.end(), [&](const ShortcutItem& s) { return s.value == path; });
    ASSERT_NE(added, shortcuts.end());
    EXPECT_EQ(added->title, QStringLiteral("Calculator"));
    EXPECT_EQ(added->kind, ShortcutKind::app);
    EXPECT_EQ(added->symbolName, QStringLiteral("app.fill"));
    EXPECT_FALSE(delegate->appState()->uncommonShortcutIDs().contains(added->id));
    EXPECT_TRUE(row->tileKeys().contains(UnifiedDockOrder::shortcutKey(added->id))) << "the row shows its tile";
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
