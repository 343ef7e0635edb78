// The started program's Appearance and Tabs & AI Chats pages and the menu-bar card: dragging the
// width slider moves the panel's edge, a theme choice restyles the program, the play button plays
// the reveal beside the window, the density picker and the module switch write their keys, and
// the card's link opens the desktop's menu-bar settings page. The pages' clicks and drags go
// through XTest on a real X server (AppearanceAndBrowserPagesStartupOnX11 under Xvfb and openbox).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignSlider.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Views/Settings/Appearance/AppearancePage.hpp"
#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"
#include "Views/Settings/Appearance/PanelAnimationReplayButton.hpp"
#include "Views/Settings/Browser/BrowserPage.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Settings/SimulatedSettingsPaneWindow.hpp"

#include <QLabel>
#include <QScopeGuard>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace appearance_browser_startup_test {

class AppearanceAndBrowserPagesStartup : public DemoDesktopStartup {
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
        QuaymarkConfigurationStore::shared().updateConfiguration([this](QuaymarkConfiguration& c) { c = saved; });
        DemoDesktopStartup::TearDown();
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::msleep(2);
        }
        return done();
    }
    SettingsView* open(SettingsCategory category)
    {
        service->open(category);
        EXPECT_TRUE(settleUntil([&] { return service->window() && service->window()->isVisible(); }));
        return qobject_cast<SettingsView*>(service->content());
    }
    QuaymarkConfiguration saved = QuaymarkConfigurationStore::shared().configuration();
    SettingsWindowService* service = nullptr;
};

// On a real X server: the screens and the pointer are the server's, and every click and drag
// goes through XTest to where the server shows its target. Skipped elsewhere.
class AppearanceAndBrowserPagesOnX11 : public AppearanceAndBrowserPagesStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AppearanceAndBrowserPagesStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_TRUE(stillUser.isConnected());
        AppearanceAndBrowserPagesStartup::SetUp();
    }
    // A case that failed with the button held lets go of it: the next case starts on the same server.
    void TearDown() override
    {
        if (user.isConnected() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            user.keyboard().pressButton(1, false);
            QCoreApplication::processEvents();
        }
        AppearanceAndBrowserPagesStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    void step()
    {
        QCoreApplication::processEvents();
        scheduler.advance(20ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The picker clicked, and the option's row clicked in the list it opens.
    void choose(SettingsDesignMenuPicker* picker, const QString& id)
    {
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(user.clickOn(picker, picker->rect().center())) << "the click reached the picker";
        ASSERT_TRUE(user.stepUntil([&] { return picker->list() && picker->list()->isVisible(); })) << "the click opened the list";
        SettingsMenuList* list = picker->list();
        for (int i = 0; i < picker->options().size(); ++i)
            if (picker->options().at(i).id == id) {
                ASSERT_LT(i, list->rowRects().size());
                ASSERT_TRUE(user.clickOn(list, list->rowRects().at(i).center().toPoint())) << "the click reached the row";
                return;
            }
        FAIL() << "no option " << qPrintable(id);
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
    // The program's clock held: what a click starts on it is seen before it moves on.
    quaymark::testing::X11StartupUser stillUser{[] { QCoreApplication::processEvents(); }};
};

TEST_F(AppearanceAndBrowserPagesOnX11, DraggingTheWidthSliderMovesThePanelsEdge)
{
    SettingsView* view = open(SettingsCategory::appearance);
    ASSERT_NE(view, nullptr);
    auto* page = view->findChild<AppearancePage*>();
    ASSERT_NE(page, nullptr) << "start-up registers the page";
    auto* slider = page->panelCard()->findChild<SettingsDesignSlider*>();
    auto* label = page->panelCard()->findChild<QLabel*>(QStringLiteral("sliderValueLabel"));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(settleUntil([&] { return slider->isVisible() && slider->width() > 0; }));
    const double before = delegate->appState()->settings().panelWidth;

    // Pressed in the middle and dragged along a path past the slider's end, where it is let go.
    const int y = slider->height() / 2;
    const auto middle = user.onScreen(slider, QPoint(slider->width() / 2, y));
    ASSERT_TRUE(middle) << "the settings window came to rest";
    ASSERT_TRUE(user.moveOnto(*middle));
    quaymark::testing::ServerButtonReleases releases;
    user.keyboard().pressButton(1, true);
    ASSERT_TRUE(user.stepUntil([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); })) << "the program had the press";
    ASSERT_TRUE(user.moveOnto(*middle + QPoint(slider->width() - slider->width() / 2 + 20, 0)));
    user.keyboard().pressButton(1, false);
    ASSERT_TRUE(user.stepUntil([&] { return releases.count > 0; })) << "the program had the release";
    ASSERT_TRUE(settleUntil([&] { return delegate->appState()->settings().panelWidth == 620; }))
        << "dragged past the end: the largest width, from " << before;
    EXPECT_EQ(label->text(), QStringLiteral("620 px"));
    EXPECT_TRUE(settleUntil([&] { return panel().restingFrame().width() == 620; })) << panel().restingFrame().width();

    ASSERT_TRUE(user.clickOn(slider, QPoint(0, y))) << "the click reached the slider's start";
    EXPECT_TRUE(settleUntil([&] { return panel().restingFrame().width() == 240; })) << panel().restingFrame().width();
    EXPECT_EQ(label->text(), QStringLiteral("240 px"));
}

TEST_F(AppearanceAndBrowserPagesOnX11, AThemeChoiceRestylesTheProgramAndThePlayButtonPlaysTheReveal)
{
    QuaymarkAppearance& appearance = QuaymarkAppearance::shared();
    const auto restore = qScopeGuard([&] { appearance.applyTheme(QuaymarkTheme::system); });
    SettingsView* view = open(SettingsCategory::appearance);
    ASSERT_NE(view, nullptr);
    auto* page = view->findChild<AppearancePage*>();
    ASSERT_NE(page, nullptr);
    const auto pickers = page->panelCard()->findChildren<SettingsDesignMenuPicker*>();
    ASSERT_FALSE(pickers.isEmpty());
    choose(pickers.last(), QStringLiteral("dark"));
    EXPECT_EQ(appearance.theme(), QuaymarkTheme::dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    // The panel previews beside the window again, on the next turn.
    EXPECT_TRUE(settleUntil([&] { return panel().hasPreviewWindow(); }));

    view->settings().panelAnimationEnabled.setValue(true);
    view->settings().panelAnimationStyle.setValue(PanelAnimationStyle::hinge);
    ASSERT_TRUE(settleUntil([&] { return page->replayButton() != nullptr; }));
    panel().finishPresentationImmediately();
    ASSERT_FALSE(panel().revealPlayer().isAnimating());
    ASSERT_TRUE(stillUser.clickOn(page->replayButton(), page->replayButton()->rect().center())) << "the click reached the play button";
    EXPECT_TRUE(panel().revealPlayer().isAnimating()) << "the reveal plays beside the settings window";

    // Motion switched off ends it at once.
    view->settings().panelAnimationEnabled.setValue(false);
    EXPECT_FALSE(panel().revealPlayer().isAnimating());
}

TEST_F(AppearanceAndBrowserPagesOnX11, TheBrowserPageWritesTheDensityAndTheModuleSwitch)
{
    SettingsView* view = open(SettingsCategory::browser);
    ASSERT_NE(view, nullptr);
    auto* header = view->findChild<BrowserPageHeader*>();
    auto* page = view->findChild<BrowserPage*>();
    ASSERT_NE(header, nullptr) << "start-up registers the header";
    ASSERT_NE(page, nullptr);
    view->settings().browserModuleEnabled.setValue(true);
    ASSERT_TRUE(settleUntil([&] { return page->spacingRow() != nullptr; }));
    choose(qobject_cast<SettingsDesignMenuPicker*>(page->spacingRow()->accessory()), QStringLiteral("compact"));
    EXPECT_EQ(QuaymarkConfigurationStore::shared().configuration().appearance.runningChildListDensity,
              RunningChildListDensity::compact);

    ASSERT_TRUE(user.clickOn(header->moduleToggle(), header->moduleToggle()->rect().center())) << "the click reached the switch";
    EXPECT_FALSE(QuaymarkConfigurationStore::shared().configuration().appearance.browserModuleEnabled);
    EXPECT_TRUE(settleUntil([&] { return page->spacingRow() == nullptr; }));
    EXPECT_EQ(view->selectedPageContent(), page) << "the page stays with the module off";
}

TEST_F(AppearanceAndBrowserPagesStartup, TheMenuBarCardsLinkOpensTheDesktopsMenuBarPage)
{
    SettingsView* view = open(SettingsCategory::advanced);
    ASSERT_NE(view, nullptr);
    auto* actions = MenuBarSettingsActions::of(*view);
    ASSERT_NE(actions, nullptr) << "start-up attaches the card's actions to every settings view";
    // The card as the Advanced page places it.
    std::unique_ptr<QWidget> placed(menuBarCard(*view));
    auto* card = qobject_cast<MenuBarSettingsCard*>(placed.get());
    ASSERT_NE(card, nullptr);
    card->resize(700, card->heightForWidth(700));
    card->show();
    QLabel* hint = card->shownRow()->hint();
    Q_EMIT hint->linkActivated(MenuBarSettingsActions::linkAddress);
    ASSERT_TRUE(settleUntil([&] {
        const QStringList opened = desktop->settingsPanes().openedPanes();
        return !opened.isEmpty() && opened.last() == MenuBarSettingsActions::menuBarSettingsPaneID;
    }));
    SimulatedSettingsPaneWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<SimulatedSettingsPaneWindow*>(top))
            window = candidate;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(settleUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->paneTitle(), QStringLiteral("Menu Bar"));
}

} // namespace appearance_browser_startup_test
