// The Appearance page over a settings view: the width slider's label and default marker at each
// position and the binding's clamping, the animation card's rows as the motion switch and styles
// change, the card swap when the panel moves between the side and the centre, and what the
// window does when the theme or an animation setting changes.
#include "Quaymark/Views/Settings/SettingsPageFixture.hpp"

#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignSlider.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Views/Settings/Appearance/AppearancePage.hpp"
#include "Views/Settings/Appearance/AppearanceSettingsReactions.hpp"
#include "Views/Settings/Appearance/PanelAnimationReplayButton.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace appearance_page_test {

using namespace settingspagetest;

class AppearancePageTest : public SettingsPageTest {
protected:
    AppearancePageTest()
    {
        registry.pages[SettingsCategory::appearance] = [](SettingsView& v) -> QWidget* { return new AppearancePage(v); };
        registry.attachments.push_back([this](SettingsView& v) {
            AppearanceSettingsReactions::Environment environment;
            environment.panel = [this] { return h.panel.get(); };
            new AppearanceSettingsReactions(v, std::move(environment));
        });
    }
    AppearancePage* page() const { return view->findChild<AppearancePage*>(); }
    SettingsDesignSlider* slider(int index) const
    {
        const auto sliders = page()->panelCard()->findChildren<SettingsDesignSlider*>();
        return index < sliders.size() ? sliders.at(index) : nullptr;
    }
    QLabel* valueLabel(int index) const
    {
        const auto labels = page()->panelCard()->findChildren<QLabel*>(QStringLiteral("sliderValueLabel"));
        return index < labels.size() ? labels.at(index) : nullptr;
    }
    void choose(SettingsDesignMenuPicker* picker, const QString& id)
    {
        ASSERT_NE(picker, nullptr);
        QTest::mouseClick(picker, Qt::LeftButton);
        ASSERT_NE(picker->list(), nullptr);
        for (int i = 0; i < picker->options().size(); ++i)
            if (picker->options().at(i).id == id) {
                picker->list()->chooseRow(i);
                settle();
                return;
            }
        FAIL() << "no option " << qPrintable(id);
    }
    SettingsDesignMenuPicker* themePicker() const
    {
        const auto pickers = page()->panelCard()->findChildren<SettingsDesignMenuPicker*>();
        return pickers.isEmpty() ? nullptr : pickers.last();
    }
};

TEST_F(AppearancePageTest, WidthSliderShowsWholePixelsAndItsMarkerFollowsThePosition)
{
    const struct {
        const char* name;
        PanelDisplayPosition position;
        std::optional<double> sideWidth;
        std::optional<double> centredWidth;
        QString label;
        double marker;
    } cases[] = {
        {"side at the default", PanelDisplayPosition::side, 240.0, std::nullopt, "240 px", 240},
        {"a fraction is dropped", PanelDisplayPosition::sidePinned, 239.9, std::nullopt, "239 px", 240},
        {"centred, never set", PanelDisplayPosition::center, 300.0, std::nullopt, "420 px", 420},
        {"centred, set", PanelDisplayPosition::centerTop, 300.0, 512.0, "512 px", 420},
    };
    makeView(SettingsCategory::appearance);
    for (const auto& c : cases) {
        AppSettings copy = h.state->settings();
        copy.displayPosition = c.position;
        if (c.sideWidth)
            copy.panelWidth = *c.sideWidth;
        copy.centeredPanelWidth = c.centredWidth;
        h.state->setSettings(copy);
        settle();
        ASSERT_NE(slider(0), nullptr) << c.name;
        EXPECT_EQ(valueLabel(0)->text(), c.label) << c.name;
        EXPECT_EQ(slider(0)->model().defaultValue, c.marker) << c.name;
        EXPECT_EQ(slider(0)->model().lower, 240) << c.name;
        EXPECT_EQ(slider(0)->model().upper, 620) << c.name;
    }
}

TEST_F(AppearancePageTest, TheWidthBindingStoresClampedValuesInTheFieldOfThePosition)
{
    const struct {
        PanelDisplayPosition position;
        double written;
        double stored;
        QString label;
    } cases[] = {
        {PanelDisplayPosition::side, 700, 620, "620 px"},
        {PanelDisplayPosition::side, 100, 240, "240 px"},
        {PanelDisplayPosition::center, 700, 620, "620 px"},
        {PanelDisplayPosition::center, 333.3, 333.3, "333 px"},
    };
    makeView(SettingsCategory::appearance);
    for (const auto& c : cases) {
        setPosition(c.position);
        const AppSettings before = h.state->settings();
        view->panelWidthBinding().set(c.written);
        settle();
        const AppSettings& after = h.state->settings();
        if (isCentered(c.position)) {
            EXPECT_EQ(after.centeredPanelWidth, c.stored) << c.written;
            EXPECT_EQ(after.panelWidth, before.panelWidth) << "the side width stays";
        } else {
            EXPECT_EQ(after.panelWidth, c.stored) << c.written;
            EXPECT_EQ(after.centeredPanelWidth, before.centeredPanelWidth) << "the centred width stays";
        }
        EXPECT_EQ(valueLabel(0)->text(), c.label) << c.written;
    }
}

TEST_F(AppearancePageTest, SliderEditsWriteTheirSettingsAndTheLabelIsFaintWithEvenDigits)
{
    makeView(SettingsCategory::appearance);
    // Icon size through the central state's settings, font size through the configuration.
    slider(1)->accessibilityIncrement();
    EXPECT_EQ(h.state->settings().shortcutIconSize, 38);
    EXPECT_EQ(valueLabel(1)->text(), QStringLiteral("38 px"));
    slider(2)->accessibilityDecrement();
    EXPECT_EQ(settings().panelFontSize.value(), 13);
    EXPECT_EQ(valueLabel(2)->text(), QStringLiteral("13 px"));

    QLabel* label = valueLabel(0);
    const QColor primary = QuaymarkSystemColors::label().resolve();
    EXPECT_NEAR(label->palette().color(QPalette::WindowText).alphaF(), primary.alphaF() * 0.62, 0.01);
    EXPECT_EQ(label->width(), 46);
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    const QFontMetricsF metrics(label->font());
    for (char digit = '1'; digit <= '9'; ++digit) {
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0'))) << digit;
    }
}

TEST_F(AppearancePageTest, TheSideCardFollowsTheMotionSwitchAndTheStyle)
{
    const struct {
        const char* name;
        bool motion;
        PanelAnimationStyle style;
        bool styleRow;
        bool replay;
    } cases[] = {
        {"motion off: the switch alone", false, PanelAnimationStyle::hinge, false, false},
        {"style off: the picker alone", true, PanelAnimationStyle::off, true, false},
        {"a style: the play button too", true, PanelAnimationStyle::magnetic, true, true},
    };
    makeView(SettingsCategory::appearance);
    for (const auto& c : cases) {
        settings().panelAnimationEnabled.setValue(c.motion);
        settings().panelAnimationStyle.setValue(c.style);
        settle();
        EXPECT_FALSE(page()->showsCenteredAnimationCard()) << c.name;
        EXPECT_EQ(page()->animationCard()->objectName(), QStringLiteral("sideAnimationCard")) << c.name;
        const auto rows = page()->animationCard()->findChildren<SettingsChromeRow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(rows.size(), c.styleRow ? 2 : 1) << c.name;
        EXPECT_EQ(rows.front()->showsDivider(), c.styleRow) << c.name << ": the divider only before the style row";
        EXPECT_EQ(page()->styleRow() != nullptr, c.styleRow) << c.name;
        EXPECT_EQ(page()->replayButton() != nullptr, c.replay) << c.name;
        if (c.styleRow) {
            EXPECT_EQ(page()->stylePicker()->selection().id, toRaw(c.style)) << c.name;
        }
    }

    // The switch itself brings the style row back.
    settings().panelAnimationEnabled.setValue(false);
    settle();
    auto* toggle = page()->animationCard()->findChild<SettingsDesignToggle*>();
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_TRUE(settings().panelAnimationEnabled.value());
    ASSERT_NE(page()->styleRow(), nullptr);
    const QStringList titles{"Off", "Flip", "Flip 1", "Reveal", "Reveal 1"};
    QStringList shown;
    for (const SettingsMenuOption& option : page()->stylePicker()->options())
        shown << option.title;
    EXPECT_EQ(shown, titles);
}

TEST_F(AppearancePageTest, MovingThePanelSwapsTheAnimationCardOnTheOpenPage)
{
    makeView(SettingsCategory::appearance);
    setPosition(PanelDisplayPosition::side);
    EXPECT_FALSE(page()->showsCenteredAnimationCard());
    setPosition(PanelDisplayPosition::center);
    ASSERT_TRUE(page()->showsCenteredAnimationCard());
    EXPECT_EQ(page()->animationCard()->objectName(), QStringLiteral("centeredAnimationCard"));
    EXPECT_EQ(page()->animationCard()->findChildren<SettingsChromeRow*>().size(), 1) << "no switch row";
    EXPECT_EQ(page()->animationCard()->findChild<SettingsDesignToggle*>(), nullptr);
    QStringList ids;
    for (const SettingsMenuOption& option : page()->stylePicker()->options())
        ids << option.id;
    EXPECT_EQ(ids, (QStringList{"off", "butterfly", "curtain"}));
    EXPECT_EQ(view->selectedCategory(), SettingsCategory::appearance);
    setPosition(PanelDisplayPosition::sidePinned);
    EXPECT_FALSE(page()->showsCenteredAnimationCard());
}

TEST_F(AppearancePageTest, TheCentredSwitchAndStyleAreKeptInStep)
{
    makeView(SettingsCategory::appearance);
    setPosition(PanelDisplayPosition::center);
    settings().centeredPanelAnimationStyle.setValue(CenteredPanelAnimationStyle::curtain);
    settings().centeredPanelAnimationEnabled.setValue(true);
    settle();

    choose(page()->stylePicker(), QStringLiteral("off"));
    EXPECT_FALSE(settings().centeredPanelAnimationEnabled.value()) << "off disables the centred animation";
    EXPECT_EQ(page()->replayButton(), nullptr);
    choose(page()->stylePicker(), QStringLiteral("curtain"));
    EXPECT_TRUE(settings().centeredPanelAnimationEnabled.value()) << "any other style enables it";
    EXPECT_NE(page()->replayButton(), nullptr);

    // Turned on by other means while the style is off: the style becomes butterfly.
    settings().centeredPanelAnimationStyle.setValue(CenteredPanelAnimationStyle::off);
    ASSERT_FALSE(settings().centeredPanelAnimationEnabled.value());
    settings().centeredPanelAnimationEnabled.setValue(true);
    EXPECT_EQ(settings().centeredPanelAnimationStyle.value(), CenteredPanelAnimationStyle::butterfly);
    settings().centeredPanelAnimationEnabled.setValue(false);
    EXPECT_EQ(settings().centeredPanelAnimationStyle.value(), CenteredPanelAnimationStyle::off);

    // At the side nothing keeps them in step.
    setPosition(PanelDisplayPosition::side);
    settings().centeredPanelAnimationStyle.setValue(CenteredPanelAnimationStyle::curtain);
    EXPECT_FALSE(settings().centeredPanelAnimationEnabled.value());
    settings().centeredPanelAnimationEnabled.setValue(true);
    settings().centeredPanelAnimationStyle.setValue(CenteredPanelAnimationStyle::off);
    EXPECT_TRUE(settings().centeredPanelAnimationEnabled.value());
}

TEST_F(AppearancePageTest, TurningMotionOrAStyleOffPutsAwayAPanelNothingHolds)
{
    using Change = std::function<void(const SettingsViewSettings&)>;
    const struct {
        const char* name;
        Change before;
        Change change;
        bool ordersOut;
    } cases[] = {
        {"motion switched off", [](const SettingsViewSettings& s) { s.panelAnimationEnabled.setValue(true); },
         [](const SettingsViewSettings& s) { s.panelAnimationEnabled.setValue(false); }, true},
        {"motion switched on", [](const SettingsViewSettings& s) { s.panelAnimationEnabled.setValue(false); },
         [](const SettingsViewSettings& s) { s.panelAnimationEnabled.setValue(true); }, true},
        {"side style off", [](const SettingsViewSettings& s) { s.panelAnimationStyle.setValue(PanelAnimationStyle::hinge); },
         [](const SettingsViewSettings& s) { s.panelAnimationStyle.setValue(PanelAnimationStyle::off); }, true},
        {"font size", [](const SettingsViewSettings&) {},
         [](const SettingsViewSettings& s) { s.panelFontSize.setValue(s.panelFontSize.value() + 1); }, false},
    };
    makeView(SettingsCategory::appearance);
    for (const auto& c : cases) {
        c.before(settings());
        ASSERT_NE(h.panelWindow, nullptr);
        ASSERT_TRUE(h.panel->displayReasons().isEmpty());
        h.panelWindow->onScreen = true;
        c.change(settings());
        EXPECT_EQ(!h.panelWindow->onScreen, c.ordersOut) << c.name;
    }
}

TEST_F(AppearancePageTest, ChoosingAThemeAppliesItToTheWholeProgram)
{
    QuaymarkAppearance& appearance = QuaymarkAppearance::shared();
    const QuaymarkTheme before = appearance.theme();
    const auto restore = qScopeGuard([&] { appearance.applyTheme(before); });
    makeView(SettingsCategory::appearance);
    settings().theme.setValue(QuaymarkTheme::system);
    appearance.applyTheme(QuaymarkTheme::system);

    const struct {
        QString id;
        QuaymarkTheme theme;
        std::optional<bool> darkWindow;
    } cases[] = {
        {"dark", QuaymarkTheme::dark, true},
        {"light", QuaymarkTheme::light, false},
        {"system", QuaymarkTheme::system, std::nullopt},
        {"dark", QuaymarkTheme::dark, true},
    };
    for (const auto& c : cases) {
        choose(themePicker(), c.id);
        EXPECT_EQ(settings().theme.value(), c.theme) << qPrintable(c.id);
        EXPECT_EQ(appearance.theme(), c.theme) << qPrintable(c.id);
        if (c.darkWindow) {
            EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, *c.darkWindow) << qPrintable(c.id);
        } else {
            EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, appearance.systemIsDark())
                << "system follows the desktop's own scheme";
        }
    }
    QStringList titles;
    for (const SettingsMenuOption& option : themePicker()->options())
        titles << option.title;
    EXPECT_EQ(titles, (QStringList{"System", "Light", "Dark"}));
}

TEST_F(AppearancePageTest, AThemeChangePreviewsThePanelOnlyBesideAShownWindow)
{
    QuaymarkAppearance& appearance = QuaymarkAppearance::shared();
    const QuaymarkTheme before = appearance.theme();
    const auto restore = qScopeGuard([&] { appearance.applyTheme(before); });
    const struct {
        const char* name;
        bool shown;
        QuaymarkTheme theme;
    } cases[] = {{"shown", true, QuaymarkTheme::dark}, {"hidden", false, QuaymarkTheme::light}};
    makeView(SettingsCategory::appearance);
    for (const auto& c : cases) {
        h.panel->setPreviewWindowActive(false, PanelController::settingsPreviewWindowID);
        view->setVisible(c.shown);
        settings().theme.setValue(c.theme);
        EXPECT_EQ(appearance.theme(), c.theme) << c.name << ": the theme applies either way";
        EXPECT_FALSE(h.panel->hasPreviewWindow()) << c.name << ": not before the next turn";
        QCoreApplication::processEvents();
        EXPECT_EQ(h.panel->hasPreviewWindow(), c.shown) << c.name;
    }
}

TEST_F(AppearancePageTest, TheStartingValuesCauseNoReaction)
{
    QuaymarkSetting<PanelAnimationStyle>(QStringLiteral("Quaymark.panelAnimationStyle"), PanelAnimationStyle::hinge)
        .setValue(PanelAnimationStyle::off);
    ASSERT_NE(h.panelWindow, nullptr);
    h.panelWindow->onScreen = true;
    makeView(SettingsCategory::appearance);
    settle();
    EXPECT_TRUE(h.panelWindow->onScreen) << "a view that opens over a style already off puts nothing away";
}

} // namespace appearance_page_test
