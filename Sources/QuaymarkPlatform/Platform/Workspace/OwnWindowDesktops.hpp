#pragma once

#include <QtGlobal>

namespace quaymark::platform {

// Puts one of the program's own top-level windows on every virtual desktop (workspace) the
// desktop has, as a pager would ask its window manager.
class OwnWindowDesktops {
public:
    virtual ~OwnWindowDesktops() = default;

    // `window`: the native id of a mapped window. False when the request could not be made.
    // Main thread.
    virtual bool showOnEveryDesktop(quint64 window) = 0;
};

} // namespace quaymark::platform
