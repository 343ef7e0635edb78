#include "Views/QuaymarkMainMenu.hpp"

#include "Quaymark/Views/Apps/MenuBarFixture.hpp"

#include <gtest/gtest.h>

#include "Support/ScopedEnvironmentVariable.hpp"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

using namespace quaymark;
using namespace menubartest;

namespace {

const QString kMark = QString(QChar(0x2713));

// The items by name, "-" for a separator and a trailing "✓" for a marked one.
QStringList composition(const QMenu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            items << "-";
            continue;
        }
        QString item = action->objectName();
        if (action->shortcut() == QKeySequence(int(QuaymarkMainMenu::checkMark)))
            item += kMark;
        items << item;
    }
    return items;
}

QAction* item(const QMenu& menu, const QString& name)
{
    for (QAction* action : menu.actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

struct MenuTest {
    explicit MenuTest(int displays = 1) : h(displays)
    {
        QuaymarkMainMenu::Environment env;
        env.state = h.state.get();
        env.panel = h.panel.get();
        env.openURL = [this](const QUrl& url) {
            opened << url;
            return opensURLs;
        };
        env.beep = [this] { ++beeps; };
        env.restart = [this] { ++restarts; };
        env.quit = [this] { ++quits; };
        QuaymarkMainMenu::shared().configure(env);
    }
    ~MenuTest() { QuaymarkMainMenu::shared().configure({}); }

    void setPosition(PanelDisplayPosition position, std::optional<quint32> pinnedScreen = std::nullopt)
    {
        AppSettings settings = h.state->settings();
        settings.displayPosition = position;
        settings.pinnedScreenID = pinnedScreen;
        h.state->setSettings(settings);
    }
    std::unique_ptr<QMenu> make(bool forPanel) { return std::unique_ptr<QMenu>(QuaymarkMainMenu::shared().make(forPanel)); }

    MenuBarHarness h;
    QList<QUrl> opened;
    bool opensURLs = true;
    int beeps = 0;
    int restarts = 0;
    int quits = 0;
};

TEST(QuaymarkMainMenu, TheHelpItemIsLeftOutWithNothingBehindIt)
{
    const struct {
        const char* what;
        QUrl help;
        bool shown;
    } cases[] = {
        {"a web page", QUrl(QStringLiteral("https://www.debian.org/support")), true},
        {"a reserved example host, which cannot exist", QUrl(QStringLiteral("https://quaymark.example/")), false},
        {"a page of this computer that is not there", QUrl(QStringLiteral("file:///nonexistent-quaymark-folder/help.html")), false},
        {"no address", QUrl(), false},
    };
    for (const auto& c : cases) {
        MenuTest t;
        QuaymarkMainMenu::Environment env = QuaymarkMainMenu::shared().environment();
        env.help = c.help;
        QuaymarkMainMenu::shared().configure(env);
        const auto menu = t.make(false);
        const QStringList items = composition(*menu);
        EXPECT_EQ(items, (c.shown ? QStringList{"openSettings", "showPanel", "-", "openWebsite", "-", "restartQuaymark", "quitQuaymark"}
                                  : QStringList{"openSettings", "showPanel", "-", "restartQuaymark", "quitQuaymark"}))
            << c.what;
    }
    // Resources that lack the page: the default is no address.
    QTemporaryDir bare;
    ASSERT_TRUE(bare.isValid());
    quaymark::testing::ScopedEnvironmentVariable resources("QUAYMARK_RESOURCES", bare.path().toUtf8());
    EXPECT_TRUE(QuaymarkMainMenu::defaultHelp().isEmpty());
}

TEST(QuaymarkMainMenu, CompositionOfBothVariants)
{
    using P = PanelDisplayPosition;
    const QStringList common{"openSettings", "-", "openWebsite", "-", "restartQuaymark", "quitQuaymark"};
    const QStringList statusItem{"openSettings", "showPanel", "-", "openWebsite", "-", "restartQuaymark", "quitQuaymark"};
    struct Case {
        const char* what;
        bool forPanel;
        P position;
        int displays;
        bool locked;
        QStringList items;
    };
    const QList<Case> cases{
        {"panel, centred", true, P::center, 2, false, QStringList{"newShortcut", "-"} + common},
        {"panel, centred at the top", true, P::centerTop, 1, false, QStringList{"newShortcut", "-"} + common},
        {"panel, side on one screen", true, P::side, 1, false, QStringList{"newShortcut", "-", "togglePinned", "-"} + common},
        {"panel, side on two screens: no lock item", true, P::side, 2, false,
         QStringList{"newShortcut", "-", "togglePinned", "-"} + common},
        {"panel, pinned on one screen", true, P::sidePinned, 1, false,
         QStringList{"newShortcut", "-", "togglePinned" + kMark, "-"} + common},
        {"panel, pinned on two screens, unlocked", true, P::sidePinned, 2, false,
         QStringList{"newShortcut", "-", "togglePinned" + kMark, "toggleScreenLock", "-"} + common},
        {"panel, pinned on two screens, locked", true, P::sidePinned, 2, true,
         QStringList{"newShortcut", "-", "togglePinned" + kMark, "toggleScreenLock" + kMark, "-"} + common},
        {"status item, pinned", false, P::sidePinned, 2, true, statusItem},
        {"status item, centred", false, P::center, 1, false, statusItem},
    };
    for (const auto& c : cases) {
        MenuTest t(c.displays);
        t.setPosition(c.position, c.locked ? std::optional<quint32>(1) : std::nullopt);
        const auto menu = t.make(c.forPanel);
        EXPECT_EQ(composition(*menu), c.items) << c.what;
    }
}

TEST(QuaymarkMainMenu, TitlesShortcutsAndCommandsNotYetInstalled)
{
    MenuTest t;
    const auto menu = t.make(false);
    EXPECT_EQ(item(*menu, "openSettings")->text(), "Settings");
    EXPECT_EQ(item(*menu, "openSettings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item(*menu, "quitQuaymark")->text(), "Quit Quaymark");
    EXPECT_EQ(item(*menu, "quitQuaymark")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(item(*menu, "showPanel")->text(), "Show Quaymark");
    EXPECT_TRUE(item(*menu, "showPanel")->shortcut().isEmpty());
    EXPECT_FALSE(item(*menu, "openSettings")->isEnabled()) << "the settings window is not installed";

    int settingsOpened = 0;
    QuaymarkMainMenu::Environment env = QuaymarkMainMenu::shared().environment();
    env.commands.openSettings = [&](std::optional<platform::Display> screen) {
        ++settingsOpened;
        EXPECT_TRUE(screen.has_value());
    };
    QuaymarkMainMenu::shared().configure(env);
    const auto withSettings = t.make(false);
    ASSERT_TRUE(item(*withSettings, "openSettings")->isEnabled());
    item(*withSettings, "openSettings")->trigger();
    EXPECT_EQ(settingsOpened, 1);
}

TEST(QuaymarkMainMenu, TogglingPinnedSwitchesBetweenSideAndPinned)
{
    MenuTest t;
    t.setPosition(PanelDisplayPosition::sidePinned);
    item(*t.make(true), "togglePinned")->trigger();
    EXPECT_EQ(t.h.state->settings().displayPosition, PanelDisplayPosition::side);
    item(*t.make(true), "togglePinned")->trigger();
    EXPECT_EQ(t.h.state->settings().displayPosition, PanelDisplayPosition::sidePinned);
    EXPECT_TRUE(t.h.configuration->withConfiguration([](const QuaymarkConfiguration& c) {
        return c.appSettings.displayPosition == PanelDisplayPosition::sidePinned;
    })) << "stored in the configuration";
}

TEST(QuaymarkMainMenu, TheLockItemLocksThePinnedPanelToItsScreenAndBack)
{
    MenuTest t(2);
    t.setPosition(PanelDisplayPosition::sidePinned);
    item(*t.make(true), "toggleScreenLock")->trigger();
    EXPECT_TRUE(t.h.state->settings().pinnedScreenID.has_value());
    item(*t.make(true), "toggleScreenLock")->trigger();
    EXPECT_FALSE(t.h.state->settings().pinnedScreenID.has_value());
}

TEST(QuaymarkMainMenu, ThePanelVariantHoldsThePanelOnlyWhileOpen)
{
    MenuTest t;
    t.setPosition(PanelDisplayPosition::side);
    t.h.panel->show(PanelDisplayReason::edgeHover(), std::nullopt, false, false, false);
    ASSERT_TRUE(t.h.panel->isShown());
    t.h.panel->setLowersForExternalWindow(true);
    {
        const auto menu = t.make(true);
        menu->popup(QPoint(10, 10));
        EXPECT_TRUE(t.h.panel->displayReasons().contains(PanelDisplayReason::appMenu()));
        EXPECT_EQ(t.h.panelWindow->level(), PanelWindow::kNormalLevel);
        t.h.panel->hide(PanelDisplayReason::edgeHover(), false, false);
        EXPECT_TRUE(t.h.panel->isShown()) << "the open menu keeps the panel";
        menu->hide();
    }
    EXPECT_FALSE(t.h.panel->isShown()) << "no reason left once the menu closed";

    t.h.panel->show(PanelDisplayReason::pinned(), std::nullopt, false, false, false);
    const auto menu = t.make(true);
    menu->popup(QPoint(10, 10));
    menu->hide();
    EXPECT_TRUE(t.h.panel->isShown()) << "another reason still holds it";
    EXPECT_FALSE(t.h.panel->displayReasons().contains(PanelDisplayReason::appMenu()));

    const auto statusMenu = t.make(false);
    statusMenu->popup(QPoint(10, 10));
    EXPECT_FALSE(t.h.panel->displayReasons().contains(PanelDisplayReason::appMenu())) << "the status item's variant holds nothing";
    statusMenu->hide();
}

TEST(QuaymarkMainMenu, ShowHelpRestartAndQuit)
{
    MenuTest t;
    const auto menu = t.make(false);
    item(*menu, "showPanel")->trigger();
    EXPECT_TRUE(t.h.panel->isShown());
    EXPECT_TRUE(t.h.panel->displayReasons().contains(PanelDisplayReason::menu()));

    // The help page installed with the program, opened from this computer.
    const QUrl help = QuaymarkMainMenu::defaultHelp();
    ASSERT_TRUE(help.isLocalFile()) << qPrintable(help.toString());
    EXPECT_TRUE(QFileInfo(help.toLocalFile()).isFile());
    EXPECT_TRUE(help.path().endsWith(QStringLiteral("/Help/help.html"))) << qPrintable(help.path());
    item(*menu, "openWebsite")->trigger();
    EXPECT_EQ(t.opened, QList<QUrl>{help});
    EXPECT_EQ(t.beeps, 0);
    t.opensURLs = false;
    item(*menu, "openWebsite")->trigger();
    EXPECT_EQ(t.beeps, 1) << "a failure to open beeps";
    // The page gone after the menu was built: nothing is asked to open, a beep.
    QuaymarkMainMenu::Environment env = QuaymarkMainMenu::shared().environment();
    env.help = QUrl(QStringLiteral("file:///nonexistent-quaymark-folder/help.html"));
    QuaymarkMainMenu::shared().configure(env);
    t.opensURLs = true;
    item(*menu, "openWebsite")->trigger();
    EXPECT_EQ(t.beeps, 2) << "a page that is not there beeps";
    EXPECT_EQ(t.opened.size(), 2);

    item(*menu, "restartQuaymark")->trigger();
    item(*menu, "quitQuaymark")->trigger();
    EXPECT_EQ(t.restarts, 1);
    EXPECT_EQ(t.quits, 1);
}

} // namespace

namespace {

// Show Files, Show Apps and New Shortcut open windows that take the keyboard: they run once the menu has
// closed, not inside the click that closes it.
TEST(QuaymarkMainMenu, WindowOpeningItemsRunAfterTheMenuHasClosed)
{
    MenuTest t;
    int shown = 0;
    int created = 0;
    int apps = 0;
    QuaymarkMainMenu::Environment env = QuaymarkMainMenu::shared().environment();
    env.commands.showFiles = [&] { ++shown; };
    env.commands.showApps = [&] { ++apps; };
    env.commands.newShortcut = [&] { ++created; };
    QuaymarkMainMenu::shared().configure(env);
    const auto menu = t.make(true);
    ASSERT_NE(item(*menu, "showFiles"), nullptr);
    item(*menu, "showFiles")->trigger();
    item(*menu, "newShortcut")->trigger();
    ASSERT_NE(item(*menu, "showApps"), nullptr);
    item(*menu, "showApps")->trigger();
    EXPECT_EQ(shown, 0) << "not while the menu's click is being handled";
    EXPECT_EQ(created, 0);
    EXPECT_EQ(apps, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(apps, 1);
}

} // namespace
