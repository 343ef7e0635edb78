// The started program's Dock page: it writes the central state's settings and the look of the
// application drawer, which opens the real drawer as a preview until the page goes; with both the
// shortcuts and the running applications off only the header shows; a blocked player source is
// listed and Unblock removes it; and the player drawer's reveal request opens the list.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromePageHeader.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/Credits/CreditsPage.hpp"
#include "Views/Settings/Dock/DockSettingsPage.hpp"
#include "Views/Settings/Dock/PlayerSettingsSection.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QLabel>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace dock_settings_startup_test {

class DockSettingsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
        const SettingsViewSettings s;
        s.launchpadAppShowsTitle.setValue(true);
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        const SettingsViewSettings s;
        s.launchpadAppShowsTitle.setValue(true);
        DemoDesktopStartup::TearDown();
    }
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
    SettingsView* openOn(SettingsCategory category)
    {
        service->open(category);
        EXPECT_TRUE(settleUntil([&] { return service->window() != nullptr; }));
        return service->window() ? service->window()->findChild<SettingsView*>() : nullptr;
    }
    DockSettingsPage* dockPage(SettingsView* view)
    {
        return view ? qobject_cast<DockSettingsPage*>(view->selectedPageContent()) : nullptr;
    }
    AppState& state() { return *delegate->appState(); }
    void setSettings(bool showShortcuts, bool showRunningApps)
    {
        AppSettings settings = state().settings();
        settings.showShortcuts = showShortcuts;
        settings.showRunningApps = showRunningApps;
        state().setSettings(settings);
    }

    SettingsWindowService* service = nullptr;
};

TEST_F(DockSettingsStartup, TheDockPageWritesItsSettingsAndPreviewsTheRealDrawer)
{
    SettingsView* view = openOn(SettingsCategory::dock);
    DockSettingsPage* page = dockPage(view);
    ASSERT_NE(page, nullptr) << "start-up registers the Dock page";

    auto* trash = qobject_cast<SettingsDesignToggle*>(page->shortcutRows()[4]->accessory());
    ASSERT_NE(trash, nullptr);
    const bool before = state().settings().showTrash;
    trash->click();
    EXPECT_EQ(state().settings().showTrash, !before);
    EXPECT_EQ(configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.appSettings.showTrash; }), !before)
        << "stored in the program's configuration";

    ApplicationDrawerController& drawer = delegate->mainPanel()->hoverDrawers()->application();
    EXPECT_FALSE(drawer.isSettingsPreviewActive());
    SettingsChromeSection* look = page->applicationsSection();
    ASSERT_NE(look, nullptr);
    SettingsDesignToggle* names = nullptr;
    for (auto* row : look->findChildren<SettingsChromeRow*>())
        if (row->titleLabel()->text() == QStringLiteral("Show Names"))
            names = qobject_cast<SettingsDesignToggle*>(row->accessory());
    ASSERT_NE(names, nullptr);
    names->click();
    EXPECT_FALSE(view->settings().launchpadAppShowsTitle.value());
    EXPECT_TRUE(settleUntil([&] { return drawer.isSettingsPreviewActive(); })) << "the drawer shows its new look";

    view->setSelectedCategory(SettingsCategory::general);
    EXPECT_FALSE(drawer.isSettingsPreviewActive()) << "leaving the page puts the preview away";
    EXPECT_TRUE(settleUntil([&] { return !drawer.isPanelVisible(); }));

    // The Credits page is registered too.
    view->setSelectedCategory(SettingsCategory::acknowledgements);
    EXPECT_NE(qobject_cast<CreditsPage*>(view->selectedPageContent()), nullptr);
}

TEST_F(DockSettingsStartup, WithShortcutsAndRunningAppsOffOnlyTheHeaderShows)
{
    setSettings(false, false);
    SettingsView* view = openOn(SettingsCategory::dock);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedPageContent(), nullptr);
    EXPECT_EQ(view->findChild<DockSettingsPage*>(), nullptr);
    auto* header = view->findChild<SettingsChromePageHeader*>();
    ASSERT_NE(header, nullptr);
    bool offersEnable = false;
    for (QLabel* label : header->findChildren<QLabel*>())
        offersEnable = offersEnable || label->text().contains(QStringLiteral("Enable Dock"));
    for (QWidget* widget : header->findChildren<QWidget*>())
        offersEnable = offersEnable || widget->accessibleName().contains(QStringLiteral("Enable Dock"));
    EXPECT_TRUE(offersEnable);

    setSettings(true, false);
    view->setSelectedCategory(SettingsCategory::general);
    view->setSelectedCategory(SettingsCategory::dock);
    EXPECT_NE(dockPage(view), nullptr) << "one of the two is enough";
}

TEST_F(DockSettingsStartup, ABlockedSourceIsListedAndUnblockRemovesIt)
{
    const QString key = QStringLiteral("web:video.example.org");
    state().setBlockedPlayerSources({key});
    DockSettingsPage* page = dockPage(openOn(SettingsCategory::dock));
    ASSERT_NE(page, nullptr);
    PlayerSettingsSection* section = page->playerSection();
    ASSERT_NE(section, nullptr);
    section->disclosureButton()->click();
    ASSERT_EQ(section->rows().size(), 1);
    EXPECT_EQ(section->rows().first()->nameLabel()->text(), QStringLiteral("video.example.org"));
    section->rows().first()->unblockButton()->click();
    EXPECT_TRUE(state().blockedPlayerSources().isEmpty());
    EXPECT_TRUE(section->rows().isEmpty());
    EXPECT_NE(section->emptyLabel(), nullptr);
}

TEST_F(DockSettingsStartup, TheRevealRequestOpensTheListOnTheDockPage)
{
    state().setBlockedPlayerSources({QStringLiteral("web:video.example.org"), QStringLiteral("app:com.apple.Music")});
    // What the player drawer's Manage does.
    state().setRevealsBlockedPlayerSources(true);
    SettingsView* view = openOn(SettingsCategory::dock);
    DockSettingsPage* page = dockPage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->playerSection(), nullptr);
    EXPECT_TRUE(page->playerSection()->showsBlocked());
    EXPECT_EQ(page->playerSection()->rows().size(), 2);
    EXPECT_TRUE(view->scrollToAnchor(PlayerSettingsSection::sectionAnchorID)) << "the shell finds the section";
}

} // namespace dock_settings_startup_test
