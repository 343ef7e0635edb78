// The General page over a settings view of its own: the Dock mode as the program's hiding and the
// auto-hide switch give it, the one-time hiding behind Always Hide, the position picker's options,
// the reveal switches, and the launch-at-login detail line.
#include "Views/Settings/General/GeneralPage.hpp"

#include "Quaymark/Views/Settings/SettingsViewHarness.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"

#include <gtest/gtest.h>

#include "Localization/QuaymarkDesktopWords.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

using namespace quaymark;
using namespace quaymark::settings_view_test;

namespace general_page_test {

// Every text the widget and its children show or speak.
QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        texts << widget->accessibleName() << widget->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

VeroVavoroState switchState(bool isOn, bool isAvailable, bool isLoading, bool isBusy = false)
{
    VeroVavoroState state;
    state.isOn = isOn;
    state.isAvailable = isAvailable;
    state.isLoading = isLoading;
    state.isBusy = isBusy;
    return state;
}

TEST(SystemDockModeRules, TheProgramsHidingWinsThenTheSwitchOnceReadAndAvailable)
{
    struct Case {
        const char* name;
        bool disabled;
        std::optional<VeroVavoroState> autohide;
        SystemDockMode mode;
        QString title;
        bool enabled;
    };
    const Case cases[] = {
        {"hidden, switch on", true, switchState(true, true, false), SystemDockMode::alwaysHide, "Always Hide", true},
        {"hidden, switch off", true, switchState(false, true, false), SystemDockMode::alwaysHide, "Always Hide", true},
        {"hidden, no switch yet", true, std::nullopt, SystemDockMode::alwaysHide, "Always Hide", true},
        {"auto-hide on", false, switchState(true, true, false), SystemDockMode::autoHide, "Automatically Hide", true},
        {"auto-hide off", false, switchState(false, true, false), SystemDockMode::show, "Show", true},
        {"busy change", false, switchState(true, true, false, true), SystemDockMode::autoHide, "Automatically Hide", false},
        {"loading", false, switchState(false, true, true), SystemDockMode::unknown, "Loading…", false},
        {"never read", false, std::nullopt, SystemDockMode::unknown, "Loading…", false},
        {"unavailable", false, switchState(false, false, false), SystemDockMode::unknown, "Unavailable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SystemDockMode mode = SystemDockModeRules::derive(c.disabled, c.autohide);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(SystemDockModeRules::title(mode, c.autohide), c.title);
        EXPECT_EQ(SystemDockModeRules::isRowEnabled(mode, c.autohide), c.enabled);
    }
}

class GeneralPageTest : public ::testing::Test {
protected:
    GeneralPage& page()
    {
        if (!m_page)
            m_page = std::make_unique<GeneralPage>(*harness.view, services);
        return *m_page;
    }
    bool storedDockDisabled() const
    {
        return harness.configuration.withConfiguration([](const QuaymarkConfiguration& c) { return c.systemDockDisabled; });
    }

    SettingsViewHarness harness;
    GeneralPageServices services;
    int hides = 0;
    bool hideSucceeds = true;
    std::unique_ptr<GeneralPage> m_page;

    void SetUp() override
    {
        services.dock.disableSystemDock = [this] {
            ++hides;
            return hideSucceeds;
        };
        services.configuration = &harness.configuration;
    }
};

TEST_F(GeneralPageTest, AlwaysHideHidesTheDockOnceMarksItAndStoresIt)
{
    EXPECT_EQ(page().systemDockPicker()->selection().title, QStringLiteral("Loading…"));
    EXPECT_FALSE(page().systemDockRow()->isEnabled()) << "unknown until the switch is read";
    EXPECT_TRUE(page().systemDockDescription()->isHidden());

    SystemDockModeBinding binding(*harness.state, services.dock);
    binding.setMode(SystemDockMode::alwaysHide);
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(harness.state->isSystemDockDisabled());
    EXPECT_TRUE(storedDockDisabled());
    EXPECT_EQ(page().systemDockPicker()->selection().title, QStringLiteral("Always Hide"));
    EXPECT_FALSE(page().systemDockDescription()->isHidden());
    EXPECT_TRUE(page().systemDockRow()->isEnabled());

    binding.setMode(SystemDockMode::alwaysHide);
    EXPECT_EQ(hides, 1) << "the mode is already Always Hide";
    binding.setMode(SystemDockMode::unknown);
    EXPECT_TRUE(harness.state->isSystemDockDisabled());
}

TEST_F(GeneralPageTest, AFailedHidingLeavesTheFlagAndTheStoredChoiceAlone)
{
    hideSucceeds = false;
    SystemDockModeBinding binding(*harness.state, services.dock);
    binding.setMode(SystemDockMode::alwaysHide);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(harness.state->isSystemDockDisabled());
    EXPECT_FALSE(storedDockDisabled());
    EXPECT_EQ(binding.mode(), SystemDockMode::unknown);
}

TEST_F(GeneralPageTest, ThePositionPickerOffersTheFourPositionsWithSubtitlesOnTheSideOnes)
{
    SettingsDesignMenuPicker* picker = page().positionPicker();
    ASSERT_NE(picker, nullptr);
    const QList<SettingsMenuOption> options = picker->options();
    ASSERT_EQ(options.size(), 4);
    const QStringList titles{"Left", "Left (Always Shown)", "Center", "Upper Center"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(options[i].title, titles[i]);
        EXPECT_EQ(options[i].subtitle.has_value(), i < 2) << options[i].title.toStdString();
    }
    EXPECT_EQ(picker->selection().title, QStringLiteral("Left"));

    // A choice goes into the central state's settings, and the picker follows them.
    Q_EMIT picker->selectionChosen(options[3]);
    EXPECT_EQ(harness.state->settings().displayPosition, PanelDisplayPosition::centerTop);
    AppSettings settings = harness.state->settings();
    settings.displayPosition = PanelDisplayPosition::sidePinned;
    harness.state->setSettings(settings);
    EXPECT_EQ(picker->selection().title, QStringLiteral("Left (Always Shown)"));
}

TEST_F(GeneralPageTest, TheRevealSwitchesStartOffAndWriteTheirSettings)
{
    // The view's settings live in the program's store.
    QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
    shared.updateConfiguration([](QuaymarkConfiguration& c) {
        c.trackpadTopCenterOpensMainPanel = false;
        c.notchHoverOpensMainPanel = false;
    });
    struct Case {
        SettingsDesignToggle* toggle;
        bool QuaymarkConfiguration::*field;
    };
    const Case cases[] = {{page().trackpadToggle(), &QuaymarkConfiguration::trackpadTopCenterOpensMainPanel},
                          {page().notchToggle(), &QuaymarkConfiguration::notchHoverOpensMainPanel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle->accessibleName().toStdString());
        EXPECT_FALSE(c.toggle->isOn());
        c.toggle->click();
        EXPECT_TRUE(shared.withConfiguration([&](const QuaymarkConfiguration& conf) { return conf.*c.field; }));
        shared.updateConfiguration([&](QuaymarkConfiguration& conf) { conf.*c.field = false; });
        EXPECT_FALSE(c.toggle->isOn()) << "follows the store";
    }
    EXPECT_EQ(page().shortcutRecorder()->name(), QStringLiteral("showMainPanel"));
}

TEST_F(GeneralPageTest, TheLaunchAtLoginDetailShowsTheFailureBeforeTheApprovalHint)
{
    struct Case {
        const char* name;
        std::optional<QString> message;
        bool needsApproval;
        bool showsMessage;
        bool showsApproval;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, false, false, false},
        {"approval", std::nullopt, true, false, true},
        {"failure", QStringLiteral("It failed"), false, true, false},
        {"failure and approval", QStringLiteral("It failed"), true, true, false},
    };
    page().show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.view->updateLocal([&](SettingsViewLocalState& local) {
            local.launchAtLoginMessage = c.message;
            local.launchAtLoginNeedsApproval = c.needsApproval;
        });
        EXPECT_EQ(page().launchAtLoginMessage()->isVisible(), c.showsMessage);
        EXPECT_EQ(page().launchAtLoginApproval()->isVisible(), c.showsApproval);
        if (c.message) {
            EXPECT_EQ(page().launchAtLoginMessage()->text(), *c.message);
        }
    }
}

TEST_F(GeneralPageTest, OnTheUsersOwnDesktopTheRevealRowsNameNoMacHardware)
{
    QuaymarkDesktopWords::setOwnDesktop(true);
    const QStringList texts = shownTexts(page());
    QuaymarkDesktopWords::setOwnDesktop(false);
    for (const char* expected : {"Touchpad Top Center", "Screen Top Center", "Open the main panel by clicking the top-center area of the touchpad"})
        EXPECT_TRUE(texts.contains(QLatin1String(expected))) << expected;
    for (const QString& text : texts)
        for (const char* mac : {"Trackpad", "trackpad", "Dynamic Island"})
            EXPECT_FALSE(text.contains(QLatin1String(mac))) << qPrintable(text);
}

} // namespace general_page_test
