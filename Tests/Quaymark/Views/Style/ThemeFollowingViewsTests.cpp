#include "App/DesktopAppearanceFollower.hpp"
#include "Foundation/Scheduler.hpp"
#include "Simulated/SimulatedDesktopAppearance.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ServiceTermsView.hpp"
#include "Support/Settings/SettingsChromePageHeader.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/AppLibrary/LockedProgramsRow.hpp"
#include "Views/Timeline/PanelTimelineRows.hpp"
#include "Views/Permissions/PermissionPreviewGuideLabel.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/ProgressScrubber.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>
#include <memory>

// Views that hold a theme colour (a palette role, a tinted icon, a colour handed to a child) are
// built while the desktop is light; the desktop then turns dark, as the program hears it, and the
// colour each holds or paints must be the dark one.

using namespace quaymark;

namespace {

using platform::ColorScheme;

// What a view shows of its colour: the colour itself, or (for pictures) only its hue, since a
// tinted picture carries the colour's alpha multiplied by its own.
struct HeldColor {
    QColor color;
    bool rgbOnly = false;
};

HeldColor paletteColor(const QWidget* widget, QPalette::ColorRole role)
{
    return {widget ? widget->palette().color(role) : QColor(), false};
}

// The colour of the most opaque pixel of a picture.
HeldColor inkOf(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > alpha) {
                alpha = qAlpha(pixel);
                ink = QColor::fromRgb(pixel);
            }
        }
    return {ink, true};
}

HeldColor inkOf(const QLabel* label)
{
    return label ? inkOf(label->pixmap().toImage()) : HeldColor{};
}

// What the widget itself paints, over nothing.
HeldColor paintedInk(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return inkOf(image);
}

// The view and the widget inside it whose colour is read.
struct BuiltView {
    std::shared_ptr<QWidget> view;
    std::function<HeldColor()> held;
};

struct ThemeCase {
    const char* name;
    std::function<BuiltView()> build;
    QuaymarkThemeColor expected;
};

class ThemeFollowingViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::system);
        desktop->setColorScheme(ColorScheme::Light);
        follower = std::make_unique<DesktopAppearanceFollower>(desktop, QuaymarkAppearance::shared());
        ASSERT_FALSE(QuaymarkAppearance::currentEnvironment().dark);
    }
    void TearDown() override
    {
        desktop->setColorScheme(ColorScheme::Light);
        follower.reset();
    }

    static void expectHeld(const HeldColor& held, const QColor& expected, const char* when)
    {
        ASSERT_TRUE(held.color.isValid()) << when;
        if (held.rgbOnly) {
            EXPECT_NEAR(held.color.red(), expected.red(), 6) << when;
            EXPECT_NEAR(held.color.green(), expected.green(), 6) << when;
            EXPECT_NEAR(held.color.blue(), expected.blue(), 6) << when;
        } else {
            EXPECT_EQ(held.color.rgba(), expected.rgba()) << when << ": " << qPrintable(held.color.name(QColor::HexArgb))
                                                          << " instead of " << qPrintable(expected.name(QColor::HexArgb));
        }
    }

    std::shared_ptr<platform::SimulatedDesktopAppearance> desktop = std::make_shared<platform::SimulatedDesktopAppearance>();
    std::unique_ptr<DesktopAppearanceFollower> follower;
    ManualScheduler scheduler;
};

PermissionPreviewGuideLabel::Fields guideFields()
{
    PermissionPreviewGuideLabel::Fields fields;
    fields.actionTitle = QStringLiteral("Click to Show Notes");
    fields.fontSize = 14;
    fields.iconSize = 18;
    fields.titleSpacing = 8;
    fields.itemSpacing = 6;
    fields.rowMinHeight = 24;
    return fields;
}

DivedSidebarRow conversationRow(DivedSidebarRow::Kind kind)
{
    DivedSidebarRow row;
    row.kind = kind;
    row.key = QStringLiteral("0:row");
    row.project.id = QStringLiteral("project");
    row.project.name = QStringLiteral("Harbour notes");
    return row;
}

template <typename View>
std::shared_ptr<QWidget> shared(View* view)
{
    return std::shared_ptr<QWidget>(view);
}

TEST_F(ThemeFollowingViews, ColoursHeldByViewsTurnDarkWithTheDesktop)
{
    namespace T = QuaymarkThemeColors;
    namespace S = QuaymarkSystemColors;
    using Kind = DivedSidebarRow::Kind;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto conversationView = [&](Kind kind) {
        return shared(new DivedSidebarRowView(conversationRow(kind), scheduler, 14, RunningChildListDensity::comfortable, now));
    };
    const ThemeCase cases[] = {
        {"time list section header",
         [] {
             auto view = shared(new PanelTimelineHeader(QStringLiteral("Today"), 4, 14));
             return BuiltView{view, [w = view.get()] { return paletteColor(w, QPalette::WindowText); }};
         },
         T::panelSecondaryText()},
        {"time list placeholder",
         [] {
             auto view = shared(new PanelTimelinePlaceholder(QStringLiteral("Nothing yet"), 28, 14));
             return BuiltView{view, [w = view.get()] { return paletteColor(w, QPalette::WindowText); }};
         },
         T::panelSecondaryText()},
        {"conversation project icon",
         [&] {
             auto view = conversationView(Kind::projectHeader);
             auto* icon = view->findChild<QLabel*>();
             return BuiltView{view, [icon] { return inkOf(icon); }};
         },
         T::divedProjectIcon()},
        {"conversation project title",
         [&] {
             auto view = conversationView(Kind::projectHeader);
             auto* title = view->findChild<FadingSingleLineTitle*>(QStringLiteral("title"));
             return BuiltView{view, [title] { return HeldColor{title->effectiveColor()}; }};
         },
         T::divedProjectTitle()},
        {"conversation show-more line",
         [&] {
             auto view = conversationView(Kind::more);
             auto* text = view->findChild<QLabel*>(QStringLiteral("title"));
             return BuiltView{view, [text] { return paletteColor(text, QPalette::WindowText); }};
         },
         T::panelTertiaryText()},
        {"permission guide call to action",
         [] {
             auto* label = new PermissionPreviewGuideLabel(guideFields());
             return BuiltView{shared(label), [label] { return paletteColor(label->actionLabel(), QPalette::WindowText); }};
         },
         T::panelSecondaryText()},
        {"permission guide eye",
         [] {
             auto* label = new PermissionPreviewGuideLabel(guideFields());
             return BuiltView{shared(label), [label] { return inkOf(label->eyeIcon()); }};
         },
         T::panelSecondaryText()},
        {"locked programs title",
         [] {
             auto view = shared(new LockedProgramsRow(nullptr));
             auto* title = view->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
             return BuiltView{view, [title] { return paletteColor(title, QPalette::WindowText); }};
         },
         S::label()},
        {"recent activity globe",
         [] {
             WindowPreviewRecentActivityItem item;
             item.id = QStringLiteral("visit");
             item.title = QStringLiteral("Tide tables");
             item.kind = WindowPreviewRecentActivityKind::recentVisit;
             auto* row = new WindowPreviewRecentActivityRow(item, std::nullopt, std::nullopt, 14, [] {});
             return BuiltView{shared(row), [row] { return inkOf(row->iconImage()); }};
         },
         S::secondaryLabel()},
        {"settings page subtitle",
         [] {
             auto* header = new SettingsChromePageHeader(SettingsCategory::permissions, true);
             return BuiltView{shared(header), [header] { return paletteColor(header->subtitleLabel(), QPalette::WindowText); }};
         },
         S::secondaryLabel()},
        {"settings section description",
         [] {
             auto* section = new SettingsChromeSection(QStringLiteral("Panel"), QStringLiteral("Where it shows"), std::nullopt,
                                                       new QWidget);
             return BuiltView{shared(section),
                              [section] { return paletteColor(section->descriptionLabel(), QPalette::WindowText); }};
         },
         S::secondaryLabel()},
        {"settings feature caption",
         [] {
             auto* toggle = new SettingsFeatureToggle(QStringLiteral("Enable Dock"));
             return BuiltView{shared(toggle), [toggle] { return paletteColor(toggle->caption(), QPalette::WindowText); }};
         },
         S::secondaryLabel()},
        {"terms sheet revision line",
         [] {
             auto* sheet = new ServiceTermsView(nullptr);
             return BuiltView{shared(sheet), [sheet] { return paletteColor(sheet->updatedLabel(), QPalette::WindowText); }};
         },
         S::secondaryLabel()},
        {"player button glyph",
         [] {
             auto* button = new PlayerIconButton({});
             button->setHoverEffect({T::playerButtonIcon(), T::controlAccent(), true});
             return BuiltView{shared(button), [button] { return HeldColor{button->currentForeground()}; }};
         },
         T::playerButtonIcon()},
        {"player progress track",
         [] {
             auto* track = new ProgressScrubber;
             track->setColors(T::playerProgressActive(), T::playerProgressInactive());
             track->setRange(0, 1);
             track->setValue(1);
             track->resize(80, 12);
             return BuiltView{shared(track), [track] { return paintedInk(track); }};
         },
         T::playerProgressActive()},
    };
    const QuaymarkColorEnvironment light{.dark = false};
    const QuaymarkColorEnvironment dark{.dark = true};
    for (const ThemeCase& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->setColorScheme(ColorScheme::Light);
        const BuiltView built = c.build();
        ASSERT_NE(built.view, nullptr);
        expectHeld(built.held(), c.expected.resolve(light), "light");
        desktop->setColorScheme(ColorScheme::Dark);
        ASSERT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
        expectHeld(built.held(), c.expected.resolve(dark), "after the desktop turned dark");
        desktop->setColorScheme(ColorScheme::Light);
        expectHeld(built.held(), c.expected.resolve(light), "light again");
    }
}

TEST_F(ThemeFollowingViews, APaletteRoleBoundTwiceKeepsOnlyTheLastColour)
{
    QLabel label;
    QuaymarkThemeBinding::setColor(&label, QPalette::WindowText, QuaymarkThemeColors::panelSecondaryText());
    QuaymarkThemeBinding::setColor(&label, QPalette::WindowText, QuaymarkThemeColors::panelTertiaryText());
    desktop->setColorScheme(ColorScheme::Dark);
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              QuaymarkThemeColors::panelTertiaryText().resolve(QuaymarkColorEnvironment{.dark = true}));
    EXPECT_EQ(label.findChildren<QObject*>(QStringLiteral("QuaymarkThemePaletteRoles")).size(), 1)
        << "one binding per widget, however often it is set";
}

} // namespace
