// The started program's General and About pages, reached through the settings window start-up
// builds: the position picker writes the central state's settings, a shortcut recorded there is
// stored and answers at once through the program's registrar, the Dock row reads the desktop's
// Dock, and the About page shows this build's version with the update check closed to it.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/System/LoginItems.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/QuaymarkUpdateService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Settings/ShortcutRecorderField.hpp"
#include "Views/Settings/About/AboutPage.hpp"
#include "Views/Settings/Contact/SettingsContactButton.hpp"
#include "Views/Settings/General/GeneralPage.hpp"
#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QLabel>
#include <QTest>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace general_and_about_pages_startup_test {

class GeneralAndAboutPagesStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.hotKeys = hotKeys;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        DemoDesktopStartup::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1500 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }
    // Lets queued work and the panel's animations run out.
    void settle()
    {
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
        }
    }
    template <class Page>
    Page* open(SettingsCategory category)
    {
        service->open(category);
        auto* view = qobject_cast<SettingsView*>(service->content());
        EXPECT_NE(view, nullptr) << "the window shows the program's settings view";
        if (!view)
            return nullptr;
        auto* page = qobject_cast<Page*>(view->selectedPageContent());
        EXPECT_NE(page, nullptr) << "start-up registered the page";
        return page;
    }

    std::shared_ptr<platform::InProcessHotKeys> hotKeys;
    SettingsWindowService* service = nullptr;
};

TEST_F(GeneralAndAboutPagesStartup, ThePositionPickerAndTheShortcutRecorderActOnTheProgram)
{
    auto* page = open<GeneralPage>(SettingsCategory::general);
    ASSERT_NE(page, nullptr);
    AppState& state = *delegate->appState();

    SettingsDesignMenuPicker* position = page->positionPicker();
    ASSERT_EQ(position->options().size(), 4);
    Q_EMIT position->selectionChosen(position->options()[2]);
    EXPECT_EQ(state.settings().displayPosition, PanelDisplayPosition::center);
    EXPECT_EQ(position->selection().title, QStringLiteral("Center"));

    // A shortcut typed into the recorder is stored and toggles the panel at once.
    PanelController& panel = delegate->mainPanel()->panel();
    ShortcutRecorderField* field = page->shortcutRecorder()->field();
    service->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(service->window()));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
    ASSERT_TRUE(field->isRecording());
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    const platform::HotKeyShortcut expected{0x26, platform::HotKeyShortcut::commandModifier | platform::HotKeyShortcut::optionModifier};
    EXPECT_EQ(QuaymarkConfigurationStore::shared().withConfiguration(
                  [](const QuaymarkConfiguration& c) { return c.mainPanelShortcutData; }),
              expected.toStoredData());
    EXPECT_EQ(hotKeys->shortcut(QStringLiteral("showMainPanel")), expected);
    // With the window closed (it keeps the panel up for its preview), the keys toggle the panel.
    service->window()->close();
    settle();
    const bool wasShown = panel.isShown();
    QWidget program;
    QTest::keyClick(&program, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(settleUntil([&] { return panel.isShown() != wasShown; })) << "the recorded shortcut toggles the panel";
}

TEST_F(GeneralAndAboutPagesStartup, TheDockRowReadsTheDesktopsDockAndTheRevealSwitchesStartOff)
{
    auto* page = open<GeneralPage>(SettingsCategory::general);
    ASSERT_NE(page, nullptr);
    // Opening the page reads the Dock's auto-hide; the row leaves "Loading…" once it is known.
    ASSERT_TRUE(settleUntil([&] { return page->systemDockRow()->isEnabled(); }));
    const QString shown = page->systemDockPicker()->selection().title;
    EXPECT_TRUE(shown == QStringLiteral("Show") || shown == QStringLiteral("Automatically Hide")) << shown.toStdString();
    EXPECT_FALSE(page->trackpadToggle()->isOn());
    EXPECT_FALSE(page->notchToggle()->isOn());
}

TEST_F(GeneralAndAboutPagesStartup, TheLaunchAtLoginSwitchRegistersTheLoginItem)
{
    auto* page = open<GeneralPage>(SettingsCategory::general);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(platform.loginItems, nullptr);
    ASSERT_NE(platform.loginItems->status(), platform::LoginItemStatus::Enabled);
    page->launchAtLoginToggle()->click();
    EXPECT_TRUE(settleUntil([&] { return platform.loginItems->status() == platform::LoginItemStatus::Enabled; }));
    EXPECT_TRUE(page->launchAtLoginToggle()->isOn());
}

TEST_F(GeneralAndAboutPagesStartup, TheAboutPageShowsThisBuildAndKeepsTheCheckClosedToIt)
{
    auto* page = open<AboutPage>(SettingsCategory::about);
    ASSERT_NE(page, nullptr);
    const AboutBundleInfo build = AboutBundleInfo::ofThisBuild();
    EXPECT_EQ(page->versionLabel()->text(), build.appVersionText());
    EXPECT_TRUE(page->versionLabel()->text().contains(QStringLiteral(QUAYMARK_VERSION)));
    // This build has no update feed (its updates come with the system's packages): no check that
    // could only fail is offered, a plain line says where updates come from.
    ASSERT_FALSE(QuaymarkUpdateService::shared().offersChecks());
    EXPECT_EQ(page->updateButton(), nullptr);
    EXPECT_EQ(page->officialOnlyNote(), nullptr);
    const auto* updates = page->findChild<QLabel*>(QStringLiteral("settings.about.updates"));
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->text(), QStringLiteral("Updates come with your system's packages"));
    const auto* privacy = page->findChild<QLabel*>(QStringLiteral("settings.about.privacy"));
    ASSERT_NE(privacy, nullptr);
    EXPECT_FALSE(privacy->text().contains(QStringLiteral("update"))) << privacy->text().toStdString();
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        EXPECT_NE(button->text(), QStringLiteral("Check for Updates"));
    }
    EXPECT_FALSE(QuaymarkUpdateService::shared().state().isBusy());
    // The help row holds the help link and the contact button.
    EXPECT_NE(page->helpButton(), nullptr);
    EXPECT_NE(page->contactSlot()->findChild<SettingsContactButton*>(), nullptr);
    EXPECT_FALSE(page->contactSlot()->isHidden());
}

} // namespace general_and_about_pages_startup_test
