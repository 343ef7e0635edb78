#pragma once

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace quaymark {

// A window's native window as it is now. The toolkit may make a shown window's native window again
// (a tooltip's; on X11 a window whose stays-on-top hint changed, at its next show) without telling
// the widget, whose own id then names a window that is gone. None for a window not made yet.
inline WId currentNativeWindow(const QWidget* window)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle && handle->handle() ? handle->winId() : 0;
}

// The program's top-level window whose native window this is now; none for another program's.
inline QWindow* ownWindowOfNative(WId native)
{
    if (!native)
        return nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->winId() == native)
            return window;
    return nullptr;
}

} // namespace quaymark
