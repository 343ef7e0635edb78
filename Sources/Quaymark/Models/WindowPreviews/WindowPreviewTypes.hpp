#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// The application a window scan is about.
struct WindowPreviewTarget {
    QString appID;
    QString name;
    std::optional<QString> bundleIdentifier;
    QSet<qint32> processIDs;
    bool isHidden = false;

    bool operator==(const WindowPreviewTarget&) const = default;
};

// One window as the preview drawer shows it. Frames are global points, origin at the top left of
// the primary display.
struct WindowPreviewSnapshot {
    quint32 id = 0;
    qint32 ownerPID = 0;
    QString ownerName;
    std::optional<QString> bundleIdentifier;
    QString title;
    QRectF frame;
    bool isMinimized = false;
    bool isFullscreen = false;
    bool isCurrentWindow = false;
    bool isOnScreen = false;

    // The title, or "Untitled Window" (localised) when it is empty.
    QString displayTitle() const;

    bool operator==(const WindowPreviewSnapshot&) const = default;
};

struct WindowPreviewInventoryScan {
    QList<WindowPreviewSnapshot> snapshots;
    // Every source was complete: a window missing from the scan may really be gone.
    bool isAuthoritative = false;
    QSet<quint32> observedWindowIDs;

    bool operator==(const WindowPreviewInventoryScan&) const = default;
};

enum class WindowPreviewWindowLiveness { live, destroyed, unknown };

struct WindowPreviewSpaceSnapshot {
    QSet<quint64> activeSpaceIDs;
    QHash<quint32, QSet<quint64>> spacesByWindowID;
    QSet<quint64> fullscreenSpaceIDs;

    bool operator==(const WindowPreviewSpaceSnapshot&) const = default;
};

// What the window event sources report to the preview session.
struct WindowPreviewLifecycleEvent {
    struct WindowCreated {
        quint32 windowID = 0;
        bool operator==(const WindowCreated&) const = default;
    };
    struct WindowDestroyed {
        std::optional<quint32> windowID;
        bool operator==(const WindowDestroyed&) const = default;
    };
    struct WindowOrderedOut {
        quint32 windowID = 0;
        bool isSpaceTransition = false;
        bool operator==(const WindowOrderedOut&) const = default;
    };
    struct WindowFocused {
        quint32 windowID = 0;
        bool operator==(const WindowFocused&) const = default;
    };
    struct InventoryChanged {
        bool operator==(const InventoryChanged&) const = default;
    };
    struct SpaceTransition {
        bool operator==(const SpaceTransition&) const = default;
    };
    struct WindowRetitled {
        quint32 windowID = 0;
        QString title;
        bool operator==(const WindowRetitled&) const = default;
    };

    std::variant<WindowCreated, WindowDestroyed, WindowOrderedOut, WindowFocused, InventoryChanged, SpaceTransition, WindowRetitled>
        value;

    static WindowPreviewLifecycleEvent windowCreated(quint32 id) { return {WindowCreated{id}}; }
    static WindowPreviewLifecycleEvent windowDestroyed(std::optional<quint32> id) { return {WindowDestroyed{id}}; }
    static WindowPreviewLifecycleEvent windowOrderedOut(quint32 id, bool isSpaceTransition)
    {
        return {WindowOrderedOut{id, isSpaceTransition}};
    }
    static WindowPreviewLifecycleEvent windowFocused(quint32 id) { return {WindowFocused{id}}; }
    static WindowPreviewLifecycleEvent inventoryChanged() { return {InventoryChanged{}}; }
    static WindowPreviewLifecycleEvent spaceTransition() { return {SpaceTransition{}}; }
    static WindowPreviewLifecycleEvent windowRetitled(quint32 id, QString title) { return {WindowRetitled{id, std::move(title)}}; }

    bool operator==(const WindowPreviewLifecycleEvent&) const = default;
};

enum class WindowPreviewActivationOutcome { verified, windowMissing, unverified, cancelled };

enum class WindowPreviewAction { close, minimize, toggleFullscreen };

QString rawValue(WindowPreviewAction action);
// Names the feature in the Accessibility permission request.
QString featureName(WindowPreviewAction action);

// A window action the desktop did not carry out, as asked from the window's card: the card says so
// for a while. The window's flags are those it had when asked (a minimise of a minimised window
// asked for its restore).
struct WindowPreviewActionFailure {
    quint32 windowID = 0;
    WindowPreviewAction action = WindowPreviewAction::close;
    bool wasMinimized = false;
    bool wasFullscreen = false;

    bool operator==(const WindowPreviewActionFailure&) const = default;
};

} // namespace quaymark

Q_DECLARE_METATYPE(quaymark::WindowPreviewSnapshot)
