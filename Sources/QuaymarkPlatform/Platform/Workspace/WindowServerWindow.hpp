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

// The window server's own facts about one window, beside its listing.
struct WindowServerState {
    qint32 level = 0;
    quint64 spaceTypeMask = 0; // kinds of Space the window is on; 0: none (ordered out)
    quint64 tags = 0;

    bool operator==(const WindowServerState& other) const = default;
};

namespace window_server_bits {
constexpr quint64 userSpaceType = 0x1;
constexpr quint64 fullscreenSpaceType = 0x20;
constexpr quint64 documentTag = 0x1;
constexpr quint64 minimizedTag = 0x1000000000000000ULL;
} // namespace window_server_bits

} // namespace quaymark::platform
