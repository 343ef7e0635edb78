#pragma once

#include <QFlags>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark::platform {

// One window as the window server lists it. Bounds are global points, origin at the top left of
// the primary display.
struct WindowServerWindow {
    quint32 number = 0;
    int layer = 0;
    qint32 ownerPid = 0;
    QString ownerName;
    // Withheld by the window server unless the program may record the screen.
    std::optional<QString> title;
    QRectF bounds;
    bool isOnScreen = true;
    double alpha = 1.0;
    quint64 space = 0; // the Space holding the window; 0 when it shows on every Space

    bool operator==(const WindowServerWindow& other) const = default;
};

enum class WindowListOption : unsigned {
    None = 0,
    OnScreenOnly = 1,
    ExcludeDesktopElements = 16,
};
Q_DECLARE_FLAGS(WindowListOptions, WindowListOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(WindowListOptions)

// The windows above the desktop layer are ordinary; desktop elements sit at or below this layer.
constexpr int desktopElementLayerLimit = -1000;

enum class SpaceType { User, Fullscreen };

// One Space (virtual desktop) of a display.
struct Space {
    quint64 id = 0;
    quint32 displayId = 0;
    SpaceType type = SpaceType::User;

    bool operator==(const Space& other) const = default;
};

} // namespace quaymark::platform
