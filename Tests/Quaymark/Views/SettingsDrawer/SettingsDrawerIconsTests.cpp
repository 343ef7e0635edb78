// The settings tiles' icons: the palette, the rule that picks or replaces a desktop symbol, which
// glyph an id gets, and grabs of the hand-drawn glyphs and the action switch showing their shapes.
#include "Views/SettingsDrawer/SettingsDrawerIcons.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace quaymark;

namespace settings_drawer_icons_test {

using Kind = SettingsDrawerIconGlyph::Kind;

TEST(SettingsDrawerIconPalette, GivesEachIdItsColourAndTheGreyToUnknownIds)
{
    const struct {
        const char* id;
        int red, green, blue;
    } cases[] = {
        {"system-settings-home", 110, 110, 115}, {"keyboard", 110, 110, 115},
        {"icloud", 10, 132, 255},                {"lock-screen-action", 31, 31, 36},
        {"only-switch-muteMicrophone", 255, 59, 48}, {"passwords", 255, 159, 10},
        {"wifi", 30, 155, 255},                  {"only-switch-keyboardScreenCleanMode", 30, 155, 255},
        {"full-disk-access-permission", 47, 117, 214}, {"battery", 53, 199, 89},
        {"game-controller", 52, 199, 89},        {"notifications", 255, 59, 87},
        {"only-switch-backNoises", 102, 85, 217}, {"only-switch-reduceSystemMotion", 25, 194, 209},
        {"touch-id", 10, 61, 145},               {"only-switch-keepScreenAwake", 255, 179, 64},
        {"sound", 142, 142, 147},                {"default-file-apps", 142, 142, 147},
        {"", 142, 142, 147},
    };
    for (const auto& c : cases) {
        const QColor colour = SettingsDrawerIconPalette::background(QLatin1String(c.id));
        EXPECT_EQ(colour.red(), c.red) << c.id;
        EXPECT_EQ(colour.green(), c.green) << c.id;
        EXPECT_EQ(colour.blue(), c.blue) << c.id;
        EXPECT_EQ(colour.alpha(), 255) << c.id;
    }
}

TEST(SettingsDrawerIconPalette, ASymbolTheSystemLacksFallsBackToTheItemsOwnThenToGearshape)
{
    const QString menubar = QStringLiteral("menubar.rectangle");
    const QString own = QStringLiteral("switch.2");
    const struct {
        const char* id;
        const char* fallback;
        QSet<QString> unsupported;
        const char* expected;
    } cases[] = {
        {"control-center", "switch.2", {}, "menubar.rectangle"},
        {"control-center", "switch.2", {menubar}, "switch.2"},
        {"control-center", "switch.2", {menubar, own}, "gearshape"},
        {"desktop-dock", "dock.rectangle", {}, "menubar.dock.rectangle"},
        {"storage", "internaldrive", {}, "internaldrive"},
        {"storage", "internaldrive", {QStringLiteral("internaldrive")}, "gearshape"},
        {"battery", "battery.100", {menubar}, "battery.100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsDrawerIconPalette::nativeSymbol(QLatin1String(c.id), QLatin1String(c.fallback), c.unsupported),
                  QLatin1String(c.expected))
            << c.id << " with " << c.unsupported.size() << " unsupported";
}

TEST(SettingsDrawerIconPalette, TheUnsupportedSetHoldsWhatTheIconMapCannotSupply)
{
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QString(), QStringLiteral("c")};
    QStringList asked;
    const QSet<QString> unsupported = SettingsDrawerIconPalette::unsupportedSymbols(names, [&](const QString& name) {
        asked << name;
        return name == QLatin1String("b");
    });
    EXPECT_EQ(unsupported, (QSet<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})) << "each name asked once";

    // Over the program's own icon map: the overrides and the quick switches' symbols are there.
    const QSet<QString>& live = SettingsDrawerIconPalette::unsupportedNativeSymbols();
    EXPECT_FALSE(live.contains(QStringLiteral("menubar.rectangle")));
    EXPECT_FALSE(live.contains(QStringLiteral("menubar.dock.rectangle")));
    EXPECT_EQ(SettingsDrawerIconPalette::nativeSymbol(QStringLiteral("control-center"), QStringLiteral("switch.2")),
              QStringLiteral("menubar.rectangle"));
    EXPECT_EQ(SettingsDrawerIconPalette::nativeSymbol(QStringLiteral("storage"), QStringLiteral("no.such.symbol.anywhere")),
              QStringLiteral("gearshape"));
}

TEST(SettingsDrawerIconGlyph, ChoosesItsPictureByItemID)
{
    const struct {
        const char* id;
        Kind kind;
    } cases[] = {
        {"only-switch-hideDesktop", Kind::desktopIcons},
        {"only-switch-hiddenFiles", Kind::hiddenFiles},
        {"only-switch-keyboardScreenCleanMode", Kind::cleanMode},
        {"control-center", Kind::nativeSymbol},
        {"accessibility-permission", Kind::nativeSymbol},
        {"only-switch-autohideDock", Kind::nativeSymbol},
        {"wifi", Kind::lineIcon},
        {"default-file-apps", Kind::lineIcon},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsDrawerIconGlyph::kindFor(QLatin1String(c.id)), c.kind) << c.id;

    const SettingsDrawerIconGlyph native(QStringLiteral("control-center"), QStringLiteral("Menu Bar"), QStringLiteral("switch.2"), false, {});
    EXPECT_EQ(native.drawnSymbolName(), QStringLiteral("menubar.rectangle"));
    EXPECT_EQ(native.accessibleName(), QStringLiteral("Menu Bar"));
    const SettingsDrawerIconGlyph line(QStringLiteral("wifi"), QStringLiteral("Wi-Fi"), QStringLiteral("wifi"), false, {});
    EXPECT_EQ(line.drawnSymbolName(), QStringLiteral("wifi"));
}

// --- grabs -------------------------------------------------------------------------------------

constexpr int kSide = 40;
const QColor kTile = QColor(30, 155, 255);

QImage grab(const std::function<void(QPainter&, const QRectF&)>& paint)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(kTile);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, kSide, kSide));
    painter.end();
    return image;
}

// Pixels in the rectangle that are clearly lighter than the tile (the white glyph).
int lightPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > kTile.red() + 60)
                ++count;
        }
    return count;
}

int pixelsOf(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++count;
    return count;
}

TEST(SettingsDrawerGlyphGrabs, TheMonitorShowsSixIconsWhileTheDesktopShowsThemAndIsEmptyWhenHidden)
{
    // The screen is 20 x 13 points at the centre's top; inside its border sit the icons.
    const QRect inside(13, 14, 14, 8);
    const QImage shown = grab([](QPainter& p, const QRectF& f) { SettingsDrawerDesktopIconsGlyph{false}.paint(p, f); });
    const QImage hidden = grab([](QPainter& p, const QRectF& f) { SettingsDrawerDesktopIconsGlyph{true}.paint(p, f); });
    EXPECT_GT(lightPixels(shown, inside), 6) << "six small squares";
    EXPECT_EQ(lightPixels(hidden, inside), 0) << "an empty screen";
    // Both keep the screen's border and the stand.
    EXPECT_GT(lightPixels(hidden, QRect(10, 11, 20, 2)), 10);
    EXPECT_GT(lightPixels(hidden, QRect(16, 26, 8, 2)), 4);
}

TEST(SettingsDrawerGlyphGrabs, TheHiddenFilesBadgeIsACircleOfTheTilesColourWithAnEye)
{
    const QColor badge(200, 0, 0);
    const QRect badgeArea(19, 17, 16, 16);
    const QImage on = grab([&](QPainter& p, const QRectF& f) { SettingsDrawerHiddenFilesGlyph{true, badge}.paint(p, f); });
    const QImage off = grab([&](QPainter& p, const QRectF& f) { SettingsDrawerHiddenFilesGlyph{false, badge}.paint(p, f); });
    EXPECT_GT(pixelsOf(on, badgeArea, badge), 30) << "the badge's circle cuts into the folder";
    EXPECT_GT(lightPixels(on, badgeArea), 5) << "the eye on the badge";
    EXPECT_GT(lightPixels(on, QRect(6, 6, 14, 14)), 10) << "the folder";
    EXPECT_NE(on.copy(badgeArea), off.copy(badgeArea)) << "an open eye while hidden files show, a closed one otherwise";
    EXPECT_EQ(on.copy(QRect(4, 4, 12, 10)), off.copy(QRect(4, 4, 12, 10))) << "the folder does not change";
}

TEST(SettingsDrawerGlyphGrabs, TheCleanModeGlyphIsAKeyboardWithASparkleAtItsCorner)
{
    const QImage image = grab([](QPainter& p, const QRectF& f) { SettingsDrawerCleanModeGlyph{false}.paint(p, f); });
    EXPECT_GT(lightPixels(image, QRect(15, 16, 15, 10)), 10) << "the keyboard";
    EXPECT_GT(lightPixels(image, QRect(31, 6, 5, 5)), 1) << "the sparkle beyond the keyboard's corner";
    EXPECT_EQ(lightPixels(image, QRect(0, 0, 8, kSide)), 0) << "nothing at the leading edge";
}

TEST(SettingsDrawerGlyphGrabs, ALineIconTakesTheForegroundAndAMissingOneLeavesTheSquareEmpty)
{
    SettingsDrawerIconStyle style;
    style.background = kTile;
    style.symbolSize = 20;
    const SettingsDrawerIconGlyph wifi(QStringLiteral("wifi"), QStringLiteral("Wi-Fi"), QStringLiteral("wifi"), false, style);
    const SettingsDrawerIconGlyph missing(QStringLiteral("wifi"), QStringLiteral("Wi-Fi"), QStringLiteral("no.such.icon"), false, style);
    const QImage drawn = grab([&](QPainter& p, const QRectF& f) { wifi.paint(p, f); });
    const QImage empty = grab([&](QPainter& p, const QRectF& f) { missing.paint(p, f); });
    EXPECT_GT(lightPixels(drawn, QRect(10, 10, 20, 20)), 20);
    EXPECT_EQ(lightPixels(empty, QRect(0, 0, kSide, kSide)), 0);

    // The offset moves the finished glyph.
    style.symbolOffset = QPointF(8, 0);
    const SettingsDrawerIconGlyph shifted(QStringLiteral("wifi"), QStringLiteral("Wi-Fi"), QStringLiteral("wifi"), false, style);
    const QImage moved = grab([&](QPainter& p, const QRectF& f) { shifted.paint(p, f); });
    EXPECT_LT(lightPixels(moved, QRect(0, 0, 16, kSide)), lightPixels(drawn, QRect(0, 0, 16, kSide)));
}

TEST(SettingsDrawerActionSwitchGrab, TheKnobSitsAtTheTrailingEndOnTheAccentWhenOnAndTurnsASpinnerWhenBusy)
{
    const struct {
        bool on;
        int knobX;  // the knob's centre
        int trackX; // bare track on the other side
    } cases[] = {{true, 27, 6}, {false, 9, 30}};
    for (const auto& c : cases) {
        SettingsDrawerActionSwitch toggle(c.on, false);
        toggle.resize(36, 20);
        const QImage image = toggle.grab().toImage();
        const QColor knob = image.pixelColor(c.knobX * image.width() / 36, 10 * image.height() / 20);
        EXPECT_GT(knob.lightness(), 240) << "white knob, on=" << c.on;
        const QColor track = image.pixelColor(c.trackX * image.width() / 36, 10 * image.height() / 20);
        if (c.on) {
            const QColor accent = SettingsDrawerActionSwitch::activeTrackColor();
            EXPECT_NEAR(track.red(), accent.red(), 3);
            EXPECT_NEAR(track.blue(), accent.blue(), 3);
        } else {
            EXPECT_LT(track.alpha(), 80) << "a faint track while off";
        }
    }

    SettingsDrawerActionSwitch busy(true, true);
    busy.resize(36, 20);
    const QImage spinning = busy.grab().toImage();
    SettingsDrawerActionSwitch idle(true, false);
    idle.resize(36, 20);
    const QImage still = idle.grab().toImage();
    EXPECT_LT(spinning.pixelColor(27 * spinning.width() / 36, 7 * spinning.height() / 20).lightness(),
              still.pixelColor(27 * still.width() / 36, 7 * still.height() / 20).lightness() - 20)
        << "the spinner's spokes on the knob";
    EXPECT_FALSE(busy.isSpinning()) << "no timer while the switch is not shown";
    busy.show();
    EXPECT_TRUE(busy.isSpinning());
    busy.setBusy(false);
    EXPECT_FALSE(busy.isSpinning());
}

} // namespace settings_drawer_icons_test
