#include "Support/Style/QuaymarkAppearance.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Style/QuaymarkTheme.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

using namespace quaymark;
namespace T = quaymark::QuaymarkThemeColors;

namespace {

QuaymarkColorEnvironment light{.dark = false};
QuaymarkColorEnvironment dark{.dark = true};
QuaymarkColorEnvironment lightIncreased{.dark = false, .increasedContrast = true};
QuaymarkColorEnvironment darkIncreased{.dark = true, .increasedContrast = true};

// Components as 0..255 (alpha as 0..1000) so a table can spell out the expected values.
struct Rgba {
    double r, g, b, a;
};

void expectColor(const QColor& actual, Rgba expected, const char* what)
{
    const QColor c = actual.toRgb();
    EXPECT_NEAR(c.redF() * 255, expected.r, 0.01) << what;
    EXPECT_NEAR(c.greenF() * 255, expected.g, 0.01) << what;
    EXPECT_NEAR(c.blueF() * 255, expected.b, 0.01) << what;
    EXPECT_NEAR(c.alphaF(), expected.a, 0.0005) << what;
}

struct PaletteCase {
    const char* name;
    const QuaymarkThemeColor& color;
    QuaymarkColorEnvironment environment;
    Rgba expected;
};

TEST(QuaymarkThemeColorsTest, EntriesResolvePerScheme)
{
    const PaletteCase cases[] = {
        {"windowBackground dark", T::windowBackground(), dark, {31, 31, 33, 1}},
        {"contentBackground dark", T::contentBackground(), dark, {35, 35, 37, 1}},
        {"sidebarBackground light", T::sidebarBackground(), light, {0, 0, 0, 0.85 * 0.022}},
        {"sidebarBackground dark", T::sidebarBackground(), dark, {38, 38, 40, 1}},
        {"cardBackground light", T::cardBackground(), light, {255, 255, 255, 0.72}},
        {"elevatedBackground dark", T::elevatedBackground(), dark, {52, 52, 54, 1}},
        {"contentWell light", T::contentWell(), light, {255, 255, 255, 0.35}},
        {"contentWell dark", T::contentWell(), dark, {255, 255, 255, 0.025}},
        {"primaryText dark", T::primaryText(), dark, {245, 245, 247, 1}},
        {"secondaryText dark", T::secondaryText(), dark, {190, 190, 195, 1}},
        {"tertiaryText dark", T::tertiaryText(), dark, {160, 160, 165, 1}},
        {"border dark", T::border(), dark, {90, 90, 94, 1}},
        {"strongBorder light", T::strongBorder(), light, {0, 0, 0, 0}},
        {"dividerOverlay dark", T::dividerOverlay(), dark, {58, 58, 60, 1}},
        {"primaryButtonText dark", T::primaryButtonText(), dark, {255, 255, 255, 1}},
        {"webToolbarDivider dark", T::webToolbarDivider(), dark, {0, 0, 0, 0.35}},
        {"playerButtonShadow dark", T::playerButtonShadow(), dark, {0, 0, 0, 0}},
        {"playerButtonIcon dark", T::playerButtonIcon(), dark, {245, 245, 247, 0.88}},
        {"playerPrimaryText light", T::playerPrimaryText(), light, {0, 0, 0, 0.78}},
        {"panelSecondaryText light", T::panelSecondaryText(), light, {0, 0, 0, 0.64}},
        {"panelSecondaryText dark+contrast", T::panelSecondaryText(), darkIncreased, {255, 255, 255, 0.80}},
        {"panelSecondaryText light+contrast", T::panelSecondaryText(), lightIncreased, {0, 0, 0, 0.80}},
        {"panelTertiaryText dark+contrast", T::panelTertiaryText(), darkIncreased, {255, 255, 255, 0.72}},
        // Entries without contrast variants keep their value when increased contrast is asked for.
        {"border dark+contrast", T::border(), darkIncreased, {90, 90, 94, 1}},
        {"playerBorder light+contrast", T::playerBorder(), lightIncreased, {0, 0, 0, 0.06}},
        {"listBackdropWash light", T::listBackdropWash(), light, {0.92 * 255, 0.92 * 255, 0.92 * 255, 0.25}},
        {"listBackdropWash dark", T::listBackdropWash(), dark, {28, 28, 30, 0.18}},
        {"currentItemCard dark", T::currentItemCard(), dark, {255, 255, 255, 0.13}},
        {"selectionFill light", T::selectionFill(), light, {0, 122, 255, 0.12}},
        {"selectionFill dark", T::selectionFill(), dark, {10, 132, 255, 0.22}},
        {"lightLink", T::lightLinkNSColor(), light, {0, 122 * 0.85, 255 * 0.85, 1}},
        {"darkLink", T::darkLinkNSColor(), dark, {10 * 0.78 + 255 * 0.22, 132 * 0.78 + 255 * 0.22, 255, 1}},
        {"mutedSelectionText light", T::mutedSelectionText(), light, {0, 122 * 0.7, 255 * 0.7, 1}},
        {"mutedSelectionText dark", T::mutedSelectionText(), dark,
         {(10 * 0.78 + 255 * 0.22) * 0.7 + 0.75 * 255 * 0.3, (132 * 0.78 + 255 * 0.22) * 0.7 + 0.75 * 255 * 0.3,
          255 * 0.7 + 0.75 * 255 * 0.3, 1}},
        {"menuBackgroundNSColor dark", T::menuBackgroundNSColor(), dark, {52, 52, 54, 1}},
        {"menuBackgroundNSColor light", T::menuBackgroundNSColor(), light, {255, 255, 255, 1}},
    };
    for (const auto& c : cases)
        expectColor(c.color.resolve(c.environment), c.expected, c.name);
}

TEST(QuaymarkThemeColorsTest, SharedEntriesAreTheSameColour)
{
    EXPECT_TRUE(T::selectionBorder().isSameEntry(T::controlAccent()));
    EXPECT_TRUE(T::primaryButtonFill().isSameEntry(T::controlAccent()));
    EXPECT_TRUE(T::selectionText().isSameEntry(T::accentLink()));
    EXPECT_TRUE(T::divedThreadTime().isSameEntry(T::panelTertiaryText()));
    EXPECT_TRUE(T::selectionTextNSColor().isSameEntry(T::accentLinkNSColor()));
    EXPECT_FALSE(T::border().isSameEntry(T::menuBorder()));
    // The same entry object on every call.
    EXPECT_EQ(&T::windowBackground(), &T::windowBackground());
}

TEST(QuaymarkThemeColorsTest, AccentFollowsTheEnvironment)
{
    QuaymarkColorEnvironment orange{.dark = true, .accent = QColor(255, 149, 0)};
    expectColor(T::controlAccent().resolve(orange), {255, 149, 0, 1}, "accent");
    expectColor(T::selectionFill().resolve(orange), {255, 149, 0, 0.22}, "selection fill");
    expectColor(T::darkLinkNSColor().resolve(orange),
                {255, 149 * 0.78 + 255 * 0.22, 255 * 0.22, 1}, "dark link");
}

TEST(QuaymarkThemeTest, RawValuesAndTitles)
{
    EXPECT_EQ(QuaymarkThemes::fromRaw("dark"), QuaymarkTheme::dark);
    EXPECT_EQ(QuaymarkThemes::fromRaw("Dark"), std::nullopt);
    EXPECT_EQ(QuaymarkThemes::fromRaw(""), std::nullopt);
    for (auto theme : QuaymarkThemes::all) {
        EXPECT_EQ(QuaymarkThemes::fromRaw(QuaymarkThemes::toRaw(theme)), theme);
        EXPECT_FALSE(QuaymarkThemes::title(theme).isEmpty());
    }
    if (QuaymarkLanguages::current() == QuaymarkLanguage::english) {
        EXPECT_EQ(QuaymarkThemes::title(QuaymarkTheme::system), "System");
    }
}

class QuaymarkAppearanceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        auto& appearance = QuaymarkAppearance::shared();
        appearance.applyTheme(QuaymarkTheme::system);
        appearance.setSystemDark(false);
        appearance.setIncreasedContrast(false);
    }
};

TEST_F(QuaymarkAppearanceTest, SystemThemeFollowsTheDesktopAndForcedThemesDoNot)
{
    auto& appearance = QuaymarkAppearance::shared();
    const QPalette original = QApplication::palette();
    appearance.applyTheme(QuaymarkTheme::system);
    appearance.setSystemDark(true);
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
    expectColor(T::windowBackground().resolve(), {31, 31, 33, 1}, "follows dark desktop");
    // A desktop dark under a toolkit that draws light (offscreen's palette here): the theme's
    // palette, so that no widget's default text is black on the program's dark windows.
    ASSERT_GE(original.color(QPalette::Window).lightness(), 128);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgbF(31 / 255.f, 31 / 255.f, 33 / 255.f));
    EXPECT_GE(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
    EXPECT_GE(QApplication::palette().color(QPalette::PlaceholderText).lightness(), 128);
    // Light again, as the toolkit draws: its own palette back.
    appearance.setSystemDark(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().resolveMask(), 0u);

    appearance.applyTheme(QuaymarkTheme::light);
    EXPECT_FALSE(QuaymarkAppearance::currentEnvironment().dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), T::windowBackground().resolve(QuaymarkColorEnvironment{}));

    appearance.applyTheme(QuaymarkTheme::dark);
    appearance.setSystemDark(false);
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgbF(31 / 255.f, 31 / 255.f, 33 / 255.f));

    appearance.applyTheme(QuaymarkTheme::system);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
}

TEST_F(QuaymarkAppearanceTest, BackToSystemGivesThePlatformPaletteBackNotACopy)
{
    // A copy taken earlier would hide the desktop's later changes of its palette.
    auto& appearance = QuaymarkAppearance::shared();
    appearance.applyTheme(QuaymarkTheme::dark);
    EXPECT_NE(QApplication::palette().resolveMask(), 0u);
    appearance.applyTheme(QuaymarkTheme::system);
    EXPECT_EQ(QApplication::palette().resolveMask(), 0u);
}

TEST_F(QuaymarkAppearanceTest, ChangesAreAnnounced)
{
    auto& appearance = QuaymarkAppearance::shared();
    int changes = 0;
    QObject context;
    QObject::connect(&appearance, &QuaymarkAppearance::changed, &context, [&] { ++changes; });
    appearance.applyTheme(QuaymarkTheme::dark);
    appearance.setIncreasedContrast(true);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().increasedContrast);
    expectColor(T::panelTertiaryText().resolve(), {255, 255, 255, 0.72}, "contrast applies");
}

TEST_F(QuaymarkAppearanceTest, ThemeTintOnlyInDark)
{
    QPalette inherited;
    inherited.setColor(QPalette::Highlight, QColor(1, 2, 3));
    const QColor accent(255, 149, 0);
    EXPECT_EQ(QuaymarkThemeTint::tinted(inherited, {.dark = false, .accent = accent}).color(QPalette::Highlight), QColor(1, 2, 3));
    EXPECT_EQ(QuaymarkThemeTint::tinted(inherited, {.dark = true, .accent = accent}).color(QPalette::Highlight), accent);

    QWidget parent;
    QPalette parentPalette = parent.palette();
    parentPalette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    parent.setPalette(parentPalette);
    auto* child = new QWidget(&parent);
    auto& appearance = QuaymarkAppearance::shared();
    appearance.setAccent(accent);
    appearance.applyTheme(QuaymarkTheme::light);
    QuaymarkThemeTint::attach(child);
    EXPECT_EQ(child->palette().color(QPalette::Highlight), QColor(1, 2, 3));
    appearance.applyTheme(QuaymarkTheme::dark);
    EXPECT_EQ(child->palette().color(QPalette::Highlight), accent);
    appearance.setAccent(QColor());
}

} // namespace

// A shown window's part that follows no change of its own draws in the new scheme at once.
TEST_F(QuaymarkAppearanceTest, AChangeRedrawsEveryShownWindowAndItsParts)
{
    struct Part : QWidget {
        using QWidget::QWidget;
        QList<QColor> drawn;
        void paintEvent(QPaintEvent*) override { drawn << T::windowBackground().resolve(); }
    };
    QWidget window;
    window.resize(120, 80);
    auto* part = new Part(&window);
    part->setGeometry(10, 10, 40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const qsizetype before = part->drawn.size();
    ASSERT_GT(before, 0);
    auto& appearance = QuaymarkAppearance::shared();
    appearance.applyTheme(QuaymarkTheme::system);
    appearance.setSystemDark(!appearance.systemIsDark());
    for (int i = 0; i < 500 && part->drawn.size() == before; ++i)
        QTest::qWait(10);
    ASSERT_GT(part->drawn.size(), before) << "the part was not drawn again";
    EXPECT_EQ(part->drawn.last(), T::windowBackground().resolve());
    EXPECT_NE(part->drawn.last(), part->drawn.at(before - 1));
}

