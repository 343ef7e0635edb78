// The started program's settings drawer: a click on its drawer shortcut opens it beside the panel
// with its content, its showing starts the recent-use session over the runtime store, and another
// drawer opening closes it and ends the session. On a real X server, the drawer the panel's
// shortcut opened shows the seven categories of the demo desktop's tiles, a click on a
// quick-switch tile flips the switch and a right click opens the tile's menu with "Move To", and
// typing into it filters the tiles and the keys open a result's pane. On a dark desktop under a
// toolkit that draws light, the quick drawers' titles and search prompts read on their dark
// backgrounds.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/Settings/SimulatedSettingsPaneWindow.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScopeGuard>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace settings_drawer_startup_test {

class SettingsDrawerStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
        // The start-up installs the catalogue's environment over the demo desktop afresh.
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void TearDown() override
    {
        if (delegate)
            panel().openSettings = nullptr;
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
    }
    SettingsDrawerView* openDrawer()
    {
        ShortcutsWiring* shortcuts = ShortcutsWiring::shared();
        if (!shortcuts)
            return nullptr;
        shortcuts->openers().click(DrawerShortcutKind::settings);
        if (!settleUntil([&] { return drawers->settings().isVisible() && drawers->settings().contentHost(); }))
            return nullptr;
        return drawers->settings().contentHost()->findChild<SettingsDrawerView*>();
    }
    static SettingsDrawerTile* tileWhere(SettingsDrawerView& view, const std::function<bool(const SettingsDrawerItem&)>& test)
    {
        for (SettingsDrawerGroupView* group : view.groupViews())
            for (SettingsDrawerTile* tile : group->tiles())
                if (test(tile->item()))
                    return tile;
        return nullptr;
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }

    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(SettingsDrawerStartup, ItsShortcutOpensTheDrawerWhichAnnouncesItselfToTheRecentUseHistory)
{
    SettingsDrawerController& settings = drawers->settings();
    auto* history = delegate->findChild<SettingsDrawerRecentUseTracker*>(QStringLiteral("settingsDrawerRecentUse"));
    ASSERT_NE(history, nullptr) << "installed at start-up";
    int shown = 0;
    int closed = 0;
    QObject observer;
    NotificationCenter::shared().observe(SettingsDrawerController::didShowNotification, &observer, [&](const Notification&) { ++shown; });
    NotificationCenter::shared().observe(SettingsDrawerController::didCloseNotification, &observer, [&](const Notification&) { ++closed; });

    ShortcutsWiring* shortcuts = ShortcutsWiring::shared();
    ASSERT_NE(shortcuts, nullptr);
    shortcuts->openers().click(DrawerShortcutKind::settings);
    ASSERT_TRUE(settleUntil([&] { return settings.isVisible() && shown == 1; }));
    ASSERT_NE(settings.contentHost(), nullptr);
    EXPECT_NE(settings.contentHost()->findChild<SettingsDrawerView*>(), nullptr);
    EXPECT_LE(settings.drawer().frame().width(), 780);
    EXPECT_TRUE(history->session().isActive);

    // A use goes to the runtime store at once.
    history->remember(QStringLiteral("wifi"));
    const QList<SettingsDrawerRecentUseEntry> stored = SettingsDrawerRecentUseStore::entries(
        QString::fromUtf8(QuaymarkRuntimeStore::shared().data(SettingsDrawerRecentUseStore::key).value_or(QByteArray())));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().itemID, QStringLiteral("wifi"));

    // The application drawer opening closes it, with its announcement.
    shortcuts->openers().click(DrawerShortcutKind::application);
    ASSERT_TRUE(settleUntil([&] { return drawers->application().isVisible() && closed == 1; }));
    EXPECT_FALSE(settings.isVisible() && !settings.drawer().isClosing());
    EXPECT_FALSE(history->session().isActive);
}

// On a real X server: the screens and the pointer are the server's, the drawer is opened by a
// click on the panel's Quick Settings shortcut, and every key goes through XTest to the window the
// server gives the keyboard to. Runs as SettingsDrawerStartupOnX11 under Xvfb and openbox (skipped
// elsewhere).
class SettingsDrawerOnX11 : public SettingsDrawerStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as SettingsDrawerStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        SettingsDrawerStartup::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The drawer's view once the click opened it and its search field has the keys; none when not.
    SettingsDrawerView* clickSettingsShortcut()
    {
        SettingsDrawerController& settings = drawers->settings();
        if (!user.clickDrawerShortcut(DrawerShortcutKind::settings)
            || !settleUntil([&] { return settings.isVisible() && settings.contentHost(); }))
            return nullptr;
        auto* view = settings.contentHost()->findChild<SettingsDrawerView*>();
        if (!view || !user.holdsTheKeyboard(view->window()->windowHandle())
            || !settleUntil([&] { return view->searchField()->lineEdit()->hasFocus(); }))
            return nullptr;
        return view;
    }

    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
    }};
};

// The drawer opened by a click on the panel's shortcut, its tiles clicked and right-clicked
// through XTest where the server shows them (SettingsDrawerTilesStartupOnX11 under Xvfb and
// openbox).
class SettingsDrawerTilesOnX11 : public SettingsDrawerOnX11 {
protected:
    // The shown tile `test` picks once the drawer has stopped building its tiles again (a state
    // read may replace them); none when it does not.
    SettingsDrawerTile* restingTile(SettingsDrawerView& view, const std::function<bool(const SettingsDrawerItem&)>& test)
    {
        const auto shown = [&]() -> SettingsDrawerTile* {
            SettingsDrawerTile* tile = tileWhere(view, test);
            return tile && tile->isVisible() ? tile : nullptr;
        };
        auto rests = quaymark::testing::unchangedFor(10, shown);
        return user.stepUntil([&] { return rests() && shown(); }) ? shown() : nullptr;
    }
    // A click (the left button unless another is named) on the tile `test` picks, found anew
    // when the drawer built it again before the hand got there; whether the program had it.
    bool clickTile(SettingsDrawerView& view, const std::function<bool(const SettingsDrawerItem&)>& test)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SettingsDrawerTile* tile = restingTile(view, test);
            if (tile && user.clickOn(tile, tile->rect().center()))
                return true;
        }
        return false;
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        SettingsDrawerOnX11::TearDown();
    }
};

TEST_F(SettingsDrawerTilesOnX11, ItsContentShowsTheCategoriesFlipsASwitchAndOffersMoveTo)
{
    SettingsDrawerView* view = clickSettingsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(settleUntil([&] { return !view->groups().isEmpty(); }));
    int categories = 0;
    for (const SettingsDrawerGroup& group : view->groups())
        categories += group.isAutomatic ? 0 : 1;
    EXPECT_EQ(categories, 7) << "the demo desktop offers a tile of every category";
    EXPECT_EQ(view->grid().columnCount, SettingsDrawerView::gridLayout(SettingsDrawerMetrics::availableWidth(view->width())).columnCount);

    // A click on the dark-mode tile flips the simulated switch.
    VeroVavoroService* switches = VeroVavoroService::shared();
    ASSERT_NE(switches, nullptr);
    const auto isDarkMode = [](const SettingsDrawerItem& item) {
        return item.action && item.action->veroVavoro == VeroVavoroKind::darkMode;
    };
    ASSERT_TRUE(settleUntil([&] {
        SettingsDrawerTile* tile = tileWhere(*view, isDarkMode);
        return tile && !tile->state().isDisabled;
    })) << "the switch's state is read when the drawer shows";
    SettingsDrawerTile* darkMode = restingTile(*view, isDarkMode);
    ASSERT_NE(darkMode, nullptr);
    const bool wasOn = switches->state(VeroVavoroKind::darkMode).isOn;
    ASSERT_TRUE(darkMode->state().switchState.has_value());
    EXPECT_EQ(darkMode->state().switchState->isOn, wasOn);
    ASSERT_TRUE(clickTile(*view, isDarkMode)) << "the click reached the tile";
    EXPECT_TRUE(settleUntil([&] {
        const VeroVavoroState state = switches->state(VeroVavoroKind::darkMode);
        return state.isOn != wasOn && !state.isBusy;
    }));
    EXPECT_TRUE(settleUntil([&] {
        SettingsDrawerTile* tile = tileWhere(*view, isDarkMode);
        return tile && tile->state().switchState && tile->state().switchState->isOn != wasOn;
    })) << "the tile follows the switch";
    EXPECT_TRUE(drawers->settings().isVisible()) << "a quick switch keeps the drawer open";

    // A right press on a tile opens its menu; "Move To" lists the seven categories.
    SettingsDrawerTile* sound = restingTile(*view, [](const SettingsDrawerItem& item) { return item.id == QStringLiteral("sound"); });
    ASSERT_NE(sound, nullptr);
    // The click scrolls the tile into view first.
    const QPointer<QMenu> menu = quaymark::testing::rightClickForMenu(user, sound, sound->rect().center());
    ASSERT_TRUE(menu) << "the right click opened a menu";
    EXPECT_EQ(menu.data(), sound->openMenu()) << "the tile's own menu";
    QMenu* moveTo = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == QStringLiteral("Move To"))
            moveTo = action->menu();
    ASSERT_NE(moveTo, nullptr);
    int enabled = 0;
    for (QAction* entry : moveTo->actions())
        enabled += entry->isEnabled() ? 1 : 0;
    EXPECT_EQ(moveTo->actions().size(), 7);
    EXPECT_EQ(enabled, 6) << "its own category is the disabled entry";
    EXPECT_TRUE(menu->actions().front()->isEnabled());
    EXPECT_EQ(menu->actions().front()->text(), SettingsDrawerActions::contextMenuPrimaryTitle(sound->item()));
    menu->close();
}

TEST_F(SettingsDrawerOnX11, TypingFiltersTheTilesAndTheKeysOpenAResultsPane)
{
    using User = quaymark::testing::X11StartupUser;
    SettingsDrawerView* view = clickSettingsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer with the keys in its search field: " << user.keyboard().inputFocus();
    ASSERT_TRUE(settleUntil([&] { return !view->groups().isEmpty(); }));

    // Typing filters: "blu" leaves Bluetooth first; Right then Left comes back to it; Return opens its pane.
    user.type(QStringLiteral("blu"));
    ASSERT_TRUE(settleUntil([&] { return view->isSearchActive() && view->searchField()->lineEdit()->text() == QStringLiteral("blu"); }));
    ASSERT_EQ(view->groups().size(), 1);
    ASSERT_FALSE(view->groups().front().items.isEmpty());
    const SettingsDrawerItem bluetooth = view->groups().front().items.front();
    EXPECT_EQ(bluetooth.id, QStringLiteral("bluetooth"));
    user.key(User::keysymRight);
    user.key(User::keysymLeft);
    EXPECT_TRUE(settleUntil([&] { return view->selectedSearchIndex() == 0; }));
    user.key(User::keysymReturn);
    ASSERT_TRUE(bluetooth.settingsID.has_value());
    EXPECT_TRUE(settleUntil([&] { return desktop->settingsPanes().openedPanes().contains(*bluetooth.settingsID); }))
        << "opened: " << desktop->settingsPanes().openedPanes().join(QLatin1Char(',')).toStdString();

    // The pane closed the drawer. Once the user closed the pane's window (it may lie over the
    // panel), the drawer opens again without the used query.
    ASSERT_TRUE(settleUntil([&] { return !drawers->settings().isVisible(); }));
    SimulatedSettingsPaneWindow* pane = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<SimulatedSettingsPaneWindow*>(top); candidate && candidate->isVisible())
                pane = candidate;
        return pane && pane->windowHandle() && pane->windowHandle()->isExposed();
    })) << "the pane's window shows";
    ASSERT_TRUE(user.keyboard().closeTopLevel(pane->windowTitle().toUtf8())) << "the pane's window is on screen";
    ASSERT_TRUE(settleUntil([&] { return !pane->isVisible(); })) << "the pane's window closed";
    if (!panel().isShown())
        panel().toggleFromKeyboardShortcut();
    ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
    view = clickSettingsShortcut();
    ASSERT_NE(view, nullptr) << "the click opened the drawer again";
    EXPECT_TRUE(settleUntil([&] { return !view->isSearchActive(); }));
    EXPECT_TRUE(view->searchField()->lineEdit()->text().isEmpty());
}

TEST_F(SettingsDrawerStartup, EveryTileTitleTakesAtMostTwoLinesInsideItsBox)
{
    SettingsDrawerView* view = openDrawer();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !view->groups().isEmpty(); }));
    const auto isCleaningMode = [](const SettingsDrawerItem& item) {
        return item.action && item.action->veroVavoro == VeroVavoroKind::keyboardScreenCleanMode;
    };
    SettingsDrawerTile* cleaning = tileWhere(*view, isCleaningMode);
    ASSERT_NE(cleaning, nullptr) << "the demo desktop offers the cleaning mode";
    EXPECT_EQ(cleaning->item().title, QStringLiteral("Keyboard & Screen Cleaning Mode"));
    int tiles = 0;
    for (SettingsDrawerGroupView* group : view->groupViews()) {
        for (SettingsDrawerTile* tile : group->tiles()) {
            ++tiles;
            SCOPED_TRACE(tile->item().title.toStdString());
            const SettingsDrawerTile::TitleLayout title = tile->titleLayout();
            const QRectF box = tile->titleRect();
            const QFontMetricsF metrics(title.font);
            ASSERT_FALSE(title.lines.isEmpty());
            EXPECT_LE(title.lines.size(), tile->titleFitsOneLine() ? 1 : 2);
            EXPECT_LE(title.lines.size() * metrics.lineSpacing(), box.height() + 0.5) << "no line cut at the top or bottom";
            QString shown;
            for (const QString& line : title.lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), box.width() + 0.5) << line.toStdString();
                shown += line;
            }
            // Whole, or cut at the end with "…" (the lines hold the title's words, without the
            // spaces between them).
            const QString whole = QString(tile->item().title).remove(QLatin1Char(' '));
            shown.remove(QLatin1Char(' '));
            if (shown != whole) {
                ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
            }
        }
    }
    EXPECT_GT(tiles, 7);
}

namespace {

double luminance(const QColor& color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in this area with the area's ground, as the screen shows it
// where nothing is behind the window: the ground is the area's most common colour, the text its
// colour farthest from it.
double textContrastIn(const QImage& window, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(window.rect());
    QList<QColor> colors;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = window.pixelColor(x, y);
            // Over black, as an uncomposited screen shows a translucent window.
            const QColor shown = QColor::fromRgbF(pixel.redF() * pixel.alphaF(), pixel.greenF() * pixel.alphaF(), pixel.blueF() * pixel.alphaF());
            colors.append(shown);
            ++counts[shown.rgb()];
        }
    if (colors.isEmpty())
        return 0;
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1;
    for (const QColor& color : std::as_const(colors))
        best = std::max(best, contrast(color, QColor::fromRgb(ground)));
    return best;
}

} // namespace

TEST_F(SettingsDrawerStartup, OnADarkDesktopTheQuickDrawersTitlesAndSearchPromptsRead)
{
    // The desktop is dark; the toolkit's own palette (offscreen's) stays light.
    ASSERT_GE(QGuiApplication::palette().color(QPalette::Window).lightness(), 128);
    QuaymarkAppearance::shared().setSystemDark(true);
    const auto lightAgain = qScopeGuard([] { QuaymarkAppearance::shared().setSystemDark(false); });
    struct Case {
        const char* what;
        DrawerShortcutKind kind;
        const char* title;
    };
    for (const Case& c : {Case{"Quick Settings", DrawerShortcutKind::settings, "settingsDrawerTitle"},
                          Case{"Quick Apps", DrawerShortcutKind::application, "applicationDrawerTitle"}}) {
        SCOPED_TRACE(c.what);
        ShortcutsWiring* shortcuts = ShortcutsWiring::shared();
        ASSERT_NE(shortcuts, nullptr);
        shortcuts->openers().click(c.kind);
        HoverDrawerOwner& controller = c.kind == DrawerShortcutKind::settings ? static_cast<HoverDrawerOwner&>(drawers->settings())
                                                                             : drawers->application();
        ASSERT_TRUE(settleUntil([&] { return controller.isVisible() && controller.contentHost(); }));
        auto* window = dynamic_cast<QWidget*>(controller.drawer().panel());
        ASSERT_NE(window, nullptr);
        auto* title = window->findChild<QLabel*>(QLatin1String(c.title));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QLatin1String(c.what));
        auto* search = window->findChild<DrawerSearchField*>();
        ASSERT_NE(search, nullptr);
        auto* edit = search->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->text().isEmpty());
        ASSERT_FALSE(edit->placeholderText().isEmpty());
        settleUntil([] { return false; }); // the slide in ends
        const qreal scale = window->devicePixelRatioF();
        QImage shown = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        shown.setDevicePixelRatio(1);
        const auto inWindow = [&](const QWidget* widget) {
            const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
            return QRect((area.topLeft() * scale), (area.size() * scale));
        };
        EXPECT_GE(textContrastIn(shown, inWindow(title)), 4.5) << "the title does not read on the drawer";
        EXPECT_GE(textContrastIn(shown, inWindow(edit)), 3.0) << "the search prompt does not read on its field";
    }
}

} // namespace settings_drawer_startup_test
