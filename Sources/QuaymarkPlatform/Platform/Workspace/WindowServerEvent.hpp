#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace quaymark::platform {

// What the window server tells its clients about windows and Spaces as they change.
enum class WindowServerEventKind {
    windowDestroyed,
    windowFocused,
    windowCreated,
    windowOrderedIn,
    windowOrderedOut,
    windowAddedToSpace,
    windowRemovedFromSpace,
    spaceCurrentChanged,
    activeSpaceChanged,
    windowTitleChanged,
};

// One window-server event. windowNumber is 0 for the Space changes.
struct WindowServerEvent {
    WindowServerEventKind kind = WindowServerEventKind::windowCreated;
    quint32 windowNumber = 0;

    bool operator==(const WindowServerEvent&) const = default;
};

// Events about one window go out only for windows a client asked for; creation and Space changes
// go out for every window.
constexpr bool isWindowSpecific(WindowServerEventKind kind)
{
    return kind != WindowServerEventKind::windowCreated && kind != WindowServerEventKind::spaceCurrentChanged
        && kind != WindowServerEventKind::activeSpaceChanged;
}

} // namespace quaymark::platform

Q_DECLARE_METATYPE(quaymark::platform::WindowServerEvent)
