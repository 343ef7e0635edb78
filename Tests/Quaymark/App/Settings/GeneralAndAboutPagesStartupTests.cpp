// The started program's General and About pages, reached through the settings window start-up
// builds: the position picker writes the central state's settings, the Dock row reads the
// desktop's Dock, and the About page shows this build's version with the update check closed to
// it. On a real X server, a shortcut typed into the clicked recorder is stored and, once the window
// closed, the same keys typed anywhere toggle the panel through the server's grab.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/System/LoginItems.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelDisplayReason.hpp"
#include "Services/QuaymarkUpdateService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Settings/ShortcutRecorderField.hpp"
#include "Support/UnchangedFor.hpp"
#include "Views/Settings/About/AboutPage.hpp"
#include "Views/Settings/Contact/SettingsContactButton.hpp"
#include "Views/Settings/General/GeneralPage.hpp"
#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "X11/X11HotKeys.hpp"

#include <QLabel>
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
        beforeDelegate();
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
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() { platform.hotKeys = std::make_shared<platform::InProcessHotKeys>(); }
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

    SettingsWindowService* service = nullptr;
};

TEST_F(GeneralAndAboutPagesStartup, ThePositionPickerWritesTheProgramsSettings)
{
    auto* page = open<GeneralPage>(SettingsCategory::general);
    ASSERT_NE(page, nullptr);
    AppState& state = *delegate->appState();

    SettingsDesignMenuPicker* position = page->positionPicker();
    ASSERT_EQ(position->options().size(), 4);
    Q_EMIT position->selectionChosen(position->options()[2]);
    EXPECT_EQ(state.settings().displayPosition, PanelDisplayPosition::center);
    EXPECT_EQ(position->selection().title, QStringLiteral("Center"));
}

// On a real X server: the screens and the pointer are the server's, the recorded shortcut is a key
// grab on the server, and the click and the keys come through XTest. Runs as
// GeneralPageStartupOnX11 under Xvfb and openbox (skipped elsewhere).
class GeneralPageOnX11 : public GeneralAndAboutPagesStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as GeneralPageStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        GeneralAndAboutPagesStartup::SetUp();
    }
    void beforeDelegate() override
    {
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::shared_ptr<platform::HotKeys>(platform::X11HotKeys::connect());
        ASSERT_NE(platform.hotKeys, nullptr);
    }
    void typeControlAltJ()
    {
        constexpr quint32 control = 0xffe3, alt = 0xffe9, j = 0x6a;
        for (const quint32 down : {control, alt, j})
            user.keyboard().press(down);
        for (const quint32 up : {j, alt, control})
            user.keyboard().release(up);
        settle();
    }

    quaymark::testing::X11StartupUser user{[this] {
        QCoreApplication::processEvents();
        scheduler.advance(20ms);
    }};
};

TEST_F(GeneralPageOnX11, AShortcutTypedIntoTheRecorderIsStoredAndTogglesThePanelThroughTheServer)
{
    auto* page = open<GeneralPage>(SettingsCategory::general);
    ASSERT_NE(page, nullptr);
    QWidget* window = service->window();
    ASSERT_TRUE(settleUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    PanelController& panel = delegate->mainPanel()->panel();
    ShortcutRecorderField* field = page->shortcutRecorder()->field();
    ASSERT_TRUE(settleUntil([&] { return field->isVisible(); }));

    // A click on the recorder, then the keys: what the server gives the window is recorded.
    user.moveAlong(field->mapToGlobal(QPoint(20, field->height() / 2)));
    user.click();
    ASSERT_TRUE(settleUntil([&] { return field->isRecording(); })) << "the click started the recording";
    ASSERT_TRUE(user.holdsTheKeyboard(window->windowHandle())) << "the clicked window has the keyboard: " << user.keyboard().inputFocus();
    typeControlAltJ();
    const platform::HotKeyShortcut expected{0x26, platform::HotKeyShortcut::commandModifier | platform::HotKeyShortcut::optionModifier};
    EXPECT_TRUE(settleUntil([&] { return !field->isRecording(); })) << "the typed keys ended the recording";
    EXPECT_EQ(QuaymarkConfigurationStore::shared().withConfiguration(
                  [](const QuaymarkConfiguration& c) { return c.mainPanelShortcutData; }),
              expected.toStoredData());
    EXPECT_EQ(platform.hotKeys->shortcut(QStringLiteral("showMainPanel")), expected);

    // With the window closed (it keeps the panel up for its preview), the keys typed again reach
    // the program through the server's grab and toggle the panel.
    window->close();
    ASSERT_TRUE(settleUntil([&] { return !panel.displayReasons().contains(PanelDisplayReason::previewWindow(QStringLiteral("settings"))); }))
        << "the closed window still holds the panel";
    // Once the panel is still (its slide may still run on a busy machine).
    ASSERT_TRUE(settleUntil(quaymark::testing::unchangedFor(25, [&] { return panel.isShown(); })));
    const bool wasShown = panel.isShown();
    typeControlAltJ();
    EXPECT_TRUE(settleUntil([&] { return panel.isShown() != wasShown; })) << "the recorded shortcut toggles the panel; it was "
        << (wasShown ? "shown" : "hidden") << ", the grab " << platform.hotKeys->shortcut(QStringLiteral("showMainPanel")).has_value();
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
