// The Dock page over a settings view: its switches write their settings, the application
// drawer's look opens the preview only on a change and only while the drawer is on, the gesture
// help text's link opens the touchpad page, and the default player is named and chosen among the
// installed applications.
#include "Quaymark/Views/Settings/Dock/DockSettingsFixture.hpp"

#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/Dock/DefaultPlayerBinding.hpp"
#include "Views/Settings/Dock/DefaultPlayerChooser.hpp"
#include "Views/Settings/Dock/PlayerSettingsSection.hpp"
#include "Views/Settings/Dock/TrackpadSettingsLink.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>

using namespace quaymark;
using namespace quaymark::docksettings;

namespace {

SettingsDesignToggle* toggleOf(SettingsChromeRow* row)
{
    return qobject_cast<SettingsDesignToggle*>(row->accessory());
}

QStringList openedPanes(const std::shared_ptr<platform::SettingsPanes>& panes)
{
    auto* simulated = dynamic_cast<platform::SimulatedSettingsPanes*>(panes.get());
    return simulated ? simulated->openedPanes() : QStringList();
}

} // namespace

TEST_F(DockSettingsFixture, WidgetSwitchesWriteTheCentralStateSettings)
{
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    ASSERT_EQ(dock->shortcutRows().size(), 6);
    const struct {
        const char* name;
        int row;
        bool AppSettings::*field;
    } cases[] = {
        {"Quick Player", 1, &AppSettings::showPlayer},
        {"Quick Trash", 4, &AppSettings::showTrash},
        {"Quick Drives", 5, &AppSettings::showVolumes},
    };
    for (const auto& c : cases) {
        SettingsDesignToggle* toggle = toggleOf(dock->shortcutRows()[c.row]);
        ASSERT_NE(toggle, nullptr) << c.name;
        const bool before = state->settings().*c.field;
        EXPECT_EQ(toggle->isOn(), before) << c.name;
        toggle->click();
        EXPECT_EQ(state->settings().*c.field, !before) << c.name;
        EXPECT_EQ(toggle->isOn(), !before) << c.name << ": the switch follows the stored value";
        // A change from elsewhere shows at once.
        setAppSetting(c.field, before);
        EXPECT_EQ(toggle->isOn(), before) << c.name;
    }
    // Every row but the last draws its divider.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dock->shortcutRows()[i]->showsDivider(), i < 5) << i;
    }
}

TEST_F(DockSettingsFixture, DrawerSwitchesGoThroughTheDrawerShortcutBindings)
{
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    const SettingsViewSettings& s = view->settings();
    const auto pinned = [this](DrawerShortcutKind kind) {
        for (const ShortcutItem& item : state->settings().shortcuts)
            if (item.id == drawerShortcutID(kind))
                return true;
        return false;
    };
    const struct {
        const char* name;
        int row;
        DrawerShortcutKind kind;
        const QuaymarkSetting<bool>* setting;
    } cases[] = {
        {"Apps", 0, DrawerShortcutKind::application, &s.applicationDrawerShortcutEnabled},
        {"Quick Settings", 2, DrawerShortcutKind::settings, &s.settingsDrawerShortcutEnabled},
        {"Files", 3, DrawerShortcutKind::finder, &s.finderDrawerShortcutEnabled},
    };
    for (const auto& c : cases) {
        SettingsDesignToggle* toggle = toggleOf(dock->shortcutRows()[c.row]);
        ASSERT_NE(toggle, nullptr) << c.name;
        ASSERT_TRUE(toggle->isOn()) << c.name;
        toggle->click();
        EXPECT_FALSE(c.setting->value()) << c.name;
        EXPECT_FALSE(pinned(c.kind)) << c.name << ": the drawer's shortcut leaves the panel";
        EXPECT_FALSE(toggle->isOn()) << c.name;
        toggle->click();
        EXPECT_TRUE(c.setting->value()) << c.name;
        EXPECT_TRUE(pinned(c.kind)) << c.name << ": and comes back";
        EXPECT_TRUE(toggle->isOn()) << c.name;
    }
    // Each row shows its drawer's image from the view's table, the placeholder only without one.
    for (const auto& c : cases)
        EXPECT_EQ(dock->shortcutRows()[c.row]->iconView()->showsPlaceholder(),
                  !SettingsView::drawerIcons().contains(toRaw(c.kind)))
            << c.name;
}

TEST_F(DockSettingsFixture, TheDrawersLookOpensThePreviewOnlyOnAChangeWhileTheDrawerIsOn)
{
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(dock->applicationsSection(), nullptr);
    EXPECT_EQ(calls.previews, 0) << "showing the page opens no preview";
    const SettingsViewSettings& s = view->settings();

    const struct {
        const char* name;
        std::function<void()> change;
        int previewsAfter;
    } steps[] = {
        {"icon size", [&] { s.launchpadAppIconSize.setValue(64); }, 1},
        {"the same icon size again", [&] { s.launchpadAppIconSize.setValue(64); }, 1},
        {"names", [&] { s.launchpadAppShowsTitle.setValue(false); }, 2},
        {"spacing", [&] { s.launchpadAppGridDensity.setValue(ApplicationDrawerGridDensity::spacious); }, 3},
        {"an unrelated setting", [&] { s.panelFontSize.setValue(15); }, 3},
    };
    for (const auto& step : steps) {
        step.change();
        settle();
        EXPECT_EQ(calls.previews, step.previewsAfter) << step.name;
    }
    s.panelFontSize.setValue(14);

    EXPECT_EQ(calls.previewEnds, 0);
    s.applicationDrawerShortcutEnabled.setValue(false);
    settle();
    EXPECT_EQ(calls.previewEnds, 1) << "switching the drawer off puts it away";
    EXPECT_EQ(dock->applicationsSection(), nullptr);
    EXPECT_EQ(view->findChild<QWidget*>(DockSettingsPage::applicationsSectionID), nullptr);
    s.launchpadAppIconSize.setValue(52);
    settle();
    EXPECT_EQ(calls.previews, 3) << "no preview of a drawer that is off";

    s.applicationDrawerShortcutEnabled.setValue(true);
    settle();
    EXPECT_NE(dock->applicationsSection(), nullptr);
    EXPECT_EQ(calls.previewEnds, 1) << "switching it on ends nothing";

    s.launchpadAppIconSize.setValue(56);
    settle();
    EXPECT_EQ(calls.previews, 4);
    // Leaving the page puts the drawer away.
    view->setSelectedCategory(SettingsCategory::general);
    EXPECT_EQ(calls.previewEnds, 2);

    // A page that previewed nothing leaves the drawer alone when it goes.
    view->setSelectedCategory(SettingsCategory::dock);
    ASSERT_NE(page(), nullptr);
    view->setSelectedCategory(SettingsCategory::general);
    EXPECT_EQ(calls.previewEnds, 2);
}

TEST_F(DockSettingsFixture, TheGestureHelpShowsWithItsSwitchAndItsLinkOpensTheTouchpadPage)
{
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    view->show();
    QLabel* help = dock->gestureHelpLabel();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isVisible()) << "no help while the gesture is off";

    auto* gesture = view->findChild<SettingsChromeRow*>(DockSettingsPage::gestureRowID);
    ASSERT_NE(gesture, nullptr);
    auto* toggle = toggleOf(gesture);
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    EXPECT_TRUE(view->settings().launchpadGestureOpensApplicationDrawer.value());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->text().contains(TrackpadSettingsLink::address));

    const struct {
        const char* name;
        QUrl link;
        bool opensPane;
    } cases[] = {
        {"the page's own link", QUrl(TrackpadSettingsLink::address), true},
        {"the scheme alone decides", QUrl(QStringLiteral("quaymark-trackpad-settings://elsewhere")), true},
        {"another internal link", QUrl(QStringLiteral("quaymark-menubar-settings://open")), false},
        {"a web link", QUrl(QStringLiteral("https://example.org/help")), false},
        {"no scheme", QUrl(QStringLiteral("open")), false},
    };
    for (const auto& c : cases) {
        const qsizetype panesBefore = openedPanes(desktop->platform().settingsPanes).size();
        const qsizetype linksBefore = calls.externalLinks.size();
        dock->openGestureHelpLink(c.link);
        settle();
        const QStringList opened = openedPanes(desktop->platform().settingsPanes);
        if (c.opensPane) {
            ASSERT_EQ(opened.size(), panesBefore + 1) << c.name;
            EXPECT_EQ(opened.last(), TrackpadSettingsLink::paneCandidates().first()) << c.name;
            EXPECT_EQ(calls.externalLinks.size(), linksBefore) << c.name << ": handled, not passed on";
        } else {
            EXPECT_EQ(opened.size(), panesBefore) << c.name;
            ASSERT_EQ(calls.externalLinks.size(), linksBefore + 1) << c.name;
            EXPECT_EQ(calls.externalLinks.last(), c.link) << c.name;
        }
    }
    EXPECT_EQ(TrackpadSettingsLink::paneCandidates(),
              QStringList({QStringLiteral("com.apple.Trackpad-Settings.extension"), QStringLiteral("com.apple.preference.trackpad")}));

    toggle->click();
    EXPECT_FALSE(help->isVisible());
}

TEST_F(DockSettingsFixture, OnTheUsersOwnDesktopTheShortcutRowsNameNothingOfTheMac)
{
    QuaymarkDesktopWords::setOwnDesktop(true);
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    QStringList texts{dock->gestureHelpLabel() ? dock->gestureHelpLabel()->text() : QString()};
    for (const QWidget* widget : dock->findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        texts << widget->accessibleName();
    }
    QuaymarkDesktopWords::setOwnDesktop(false);
    EXPECT_TRUE(texts.contains(QStringLiteral("Open with the touchpad pinch gesture"))) << qPrintable(texts.join(u'|'));
    for (const QString& text : texts)
        for (const char* mac : {"Launchpad", "System Settings", "Trackpad"})
            EXPECT_FALSE(text.contains(QLatin1String(mac))) << qPrintable(text);
}

TEST_F(DockSettingsFixture, TheDefaultPlayerIsNamedFromItsStoredPath)
{
    const QString music = QStringLiteral("/System/Applications/Music.app");
    const auto bundles = desktop->platform().applicationBundles;
    const auto metadata = bundles->metadata(music);
    ASSERT_TRUE(metadata.has_value()) << "the demo desktop has the application";
    const QString musicName = metadata->displayName.value_or(metadata->bundleName.value_or(QString()));
    ASSERT_FALSE(musicName.isEmpty());
    const QString notSelected = QStringLiteral("Not Selected");
    const QString unavailable = QStringLiteral("The app is unavailable. Choose it again.");
    const QString strayEntry = dir.filePath(QStringLiteral("org.example.Nothing.desktop"));
    QFile stray(strayEntry);
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("[Desktop Entry]\nType=Application\nName=Nothing\nExec=nothing\n");
    stray.close();
    const struct {
        const char* name;
        QString stored;
        QString shown;
    } cases[] = {
        {"empty", QString(), notSelected},
        {"only spaces and line breaks", QStringLiteral("  \n\t "), notSelected},
        {"an installed application", music, musicName},
        {"the same with spaces around it", QStringLiteral("  ") + music + QStringLiteral("\n"), musicName},
        {"as a file URL", QUrl::fromLocalFile(music).toString(), musicName},
        {"an application that is gone", QStringLiteral("/Applications/Gone.app"), unavailable},
        {"a file that is not an application", QStringLiteral("/etc/passwd"), unavailable},
        {"the demo catalogue's desktop entry", QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/applications/com.apple.Music.desktop"),
         musicName},
        {"a desktop entry of no installed application", strayEntry, unavailable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultPlayerBinding::statusText(c.stored, dir.path(), bundles.get()), c.shown) << c.name;
    }

    // The page's button follows the stored path.
    view.reset();
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(dock->playerSection(), nullptr);
    EXPECT_EQ(dock->playerSection()->defaultPlayerButton()->text(), notSelected);
    view->settings().defaultPlayerAppPath.setValue(music);
    settle();
    EXPECT_EQ(dock->playerSection()->defaultPlayerButton()->text(), musicName);

    EXPECT_EQ(DefaultPlayerBinding::expandedPath(QStringLiteral(" ~/Apps/Player.app "), QStringLiteral("/home/u")),
              QStringLiteral("/home/u/Apps/Player.app"));
    EXPECT_EQ(DefaultPlayerBinding::expandedPath(QStringLiteral("   "), QStringLiteral("/home/u")), QString());
}

TEST_F(DockSettingsFixture, TheDefaultPlayerIsChosenAmongTheInstalledApplications)
{
    applications = {application(QStringLiteral("Music"), QStringLiteral("/System/Applications/Music.app")),
                    application(QStringLiteral("Player"), dir.filePath(QStringLiteral("Apps/Player.app")))};
    view.reset();
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    view->show();
    // A stored path under "~" selects its application when the chooser opens.
    view->settings().defaultPlayerAppPath.setValue(QStringLiteral("~/Apps/Player.app"));

    const struct {
        const char* name;
        bool accept;
        QString pick;
        QString storedAfter;
    } cases[] = {
        {"cancelling keeps the stored path", false, QStringLiteral("/System/Applications/Music.app"), QStringLiteral("~/Apps/Player.app")},
        {"binding stores the chosen application's path", true, QStringLiteral("/System/Applications/Music.app"),
         QStringLiteral("/System/Applications/Music.app")},
    };
    for (const auto& c : cases) {
        dock->playerSection()->defaultPlayerButton()->click();
        DefaultPlayerChooser* chooser = dock->chooser();
        ASSERT_NE(chooser, nullptr) << c.name;
        ASSERT_EQ(chooser->list()->count(), 2) << c.name;
        if (c.accept == false) {
            EXPECT_EQ(chooser->selectedPath(), dir.filePath(QStringLiteral("Apps/Player.app"))) << c.name;
        }
        ASSERT_TRUE(chooser->selectPath(c.pick)) << c.name;
        if (c.accept)
            chooser->bindButton()->click();
        else
            chooser->reject();
        settle();
        EXPECT_EQ(view->settings().defaultPlayerAppPath.value(), c.storedAfter) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
