#pragma once

#include <QColor>
#include <QObject>

#include <optional>

namespace quaymark::platform {

enum class ColorScheme { Unknown, Light, Dark };

// What the desktop asks of the look of applications. Each value stays unknown (none) while the
// desktop says nothing about it.
struct AppearancePreferences {
    ColorScheme colorScheme = ColorScheme::Unknown;
    std::optional<bool> reducesMotion;
    std::optional<bool> increasesContrast;
    std::optional<QColor> accentColor;

    bool operator==(const AppearancePreferences& other) const = default;
};

// The desktop's appearance settings: light or dark, reduced motion, contrast and accent, with a
// signal whenever any of them changes. Main thread.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopAppearance() override = default;

    virtual AppearancePreferences preferences() const = 0;
    // The program itself set the desktop's light or dark (its Dark Mode switch): an appearance
    // that hears of no change from the desktop takes it as the desktop's. None by default.
    virtual void takeWrittenColorScheme(ColorScheme) {}

Q_SIGNALS:
    void changed();
};

} // namespace quaymark::platform
