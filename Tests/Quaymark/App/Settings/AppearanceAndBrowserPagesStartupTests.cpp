// The started program's Appearance and Tabs & AI Chats pages and the menu-bar card: dragging the
// width slider moves the panel's edge, a theme choice restyles the program, the play button plays
// the reveal beside the window, the density picker and the module switch write their keys, and
// the card's link opens the desktop's menu-bar settings page.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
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
#include <QTest>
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
    static void choose(SettingsDesignMenuPicker* picker, const QString& id)
    {
        ASSERT_NE(picker, nullptr);
        QTest::mouseClick(picker, Qt::LeftButton);
        ASSERT_NE(picker->list(), nullptr);
        for (int i = 0; i < picker->options().size(); ++i)
            if (picker->options().at(i).id == id) {
                picker->list()->chooseRow(i);
                return;
            }
        FAIL() << "no option " << qPrintable(id);
    }

    QuaymarkConfiguration saved = QuaymarkConfigurationStore::shared().configuration();
    SettingsWindowService* service = nullptr;
};

TEST_F(AppearanceAndBrowserPagesStartup, DraggingTheWidthSliderMovesThePanelsEdge)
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

    const int y = slider->height() / 2;
    sendMouseEvent(slider, QEvent::MouseButtonPress, QPoint(slider->width() / 2, y), Qt::LeftButton, Qt::LeftButton);
    for (int x = slider->width() / 2; x <= slider->width() + 20; x += 12)
        sendMouseEvent(slider, QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton);
    sendMouseEvent(slider, QEvent::MouseButtonRelease, QPoint(slider->width() + 20, y), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(settleUntil([&] { return delegate->appState()->settings().panelWidth == 620; }))
        << "dragged past the end: the largest width, from " << before;
    EXPECT_EQ(label->text(), QStringLiteral("620 px"));
    EXPECT_TRUE(settleUntil([&] { return panel().restingFrame().width() == 620; })) << panel().restingFrame().width();

    sendMouseEvent(slider, QEvent::MouseButtonPress, QPoint(0, y), Qt::LeftButton, Qt::LeftButton);
    sendMouseEvent(slider, QEvent::MouseButtonRelease, QPoint(0, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(settleUntil([&] { return panel().restingFrame().width() == 240; })) << panel().restingFrame().width();
    EXPECT_EQ(label->text(), QStringLiteral("240 px"));
}

TEST_F(AppearanceAndBrowserPagesStartup, AThemeChoiceRestylesTheProgramAndThePlayButtonPlaysTheReveal)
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
    QTest::mouseClick(page->replayButton(), Qt::LeftButton);
    EXPECT_TRUE(panel().revealPlayer().isAnimating()) << "the reveal plays beside the settings window";

    // Motion switched off ends it at once.
    view->settings().panelAnimationEnabled.setValue(false);
    EXPECT_FALSE(panel().revealPlayer().isAnimating());
}

TEST_F(AppearanceAndBrowserPagesStartup, TheBrowserPageWritesTheDensityAndTheModuleSwitch)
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

    QTest::mouseClick(header->moduleToggle(), Qt::LeftButton);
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
