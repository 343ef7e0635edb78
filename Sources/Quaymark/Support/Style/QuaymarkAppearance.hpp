#pragma once

#include "Models/Style/QuaymarkTheme.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QObject>
#include <QPalette>

#include <functional>

class QWidget;

namespace quaymark {

// The application's appearance: the theme the user chose, whether the desktop itself is dark,
// increased contrast and the accent. Palette colours resolve against it each time they are
// drawn, so a change shows at the next paint. Main thread, except currentEnvironment().
class QuaymarkAppearance final : public QObject {
    Q_OBJECT
public:
    static QuaymarkAppearance& shared();

    QuaymarkTheme theme() const { return m_theme; }
    // Sets the whole application's look: `system` follows the desktop, `light` and `dark`
    // force that scheme (the application palette is replaced).
    void applyTheme(QuaymarkTheme theme);

    // The desktop's own scheme, used while the theme is `system`; at start taken from the
    // platform palette, later kept current by the program.
    bool systemIsDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    void setIncreasedContrast(bool increased);
    // An invalid colour restores the default accent.
    void setAccent(const QColor& accent);

    QuaymarkColorEnvironment environment() const;
    // The environment palette colours resolve in by default; safe from any thread.
    static QuaymarkColorEnvironment currentEnvironment();

    // The Qt palette of a forced scheme, built from the theme colours.
    static QPalette palette(const QuaymarkColorEnvironment& environment);

Q_SIGNALS:
    void changed();

private:
    QuaymarkAppearance();
    void update();

    QuaymarkTheme m_theme = QuaymarkTheme::system;
    bool m_systemDark = false;
    bool m_increasedContrast = false;
    QColor m_accent;
    bool m_paletteReplaced = false;
    // Whether the platform's own palette is dark, as it was while last in use.
    bool m_platformDark = false;
};

// How a widget keeps a theme colour it holds (a palette role, a tinted pixmap, a colour handed
// to a child) current: the colour is applied now and again at every appearance change (theme,
// the desktop's light or dark, contrast, accent). Views that resolve their colours while they
// paint only need the repaint. Main thread; each binding lives as long as its widget.
namespace QuaymarkThemeBinding {
// Runs `apply` now and after every appearance change.
void follow(QWidget* widget, std::function<void()> apply);
// Sets `role` of the widget's own palette to `color` now and at every change; a later call for
// the same role replaces the colour.
void setColor(QWidget* widget, QPalette::ColorRole role, const QuaymarkThemeColor& color);
// Repaints the widget at every change.
void repaintOnChange(QWidget* widget);
} // namespace QuaymarkThemeBinding

// Sets the accent tint of a widget tree in dark mode; light mode keeps the inherited tint.
namespace QuaymarkThemeTint {
// The palette `inherited` with the tint for `environment` applied.
QPalette tinted(const QPalette& inherited, const QuaymarkColorEnvironment& environment);
// Applies the tint to `widget` now and again at every appearance change.
void attach(QWidget* widget);
} // namespace QuaymarkThemeTint

} // namespace quaymark
