#pragma once

#include <QList>
#include <QtGlobal>

namespace quaymark::platform {

// The desktop's stacking order of top-level windows, as its window manager keeps it.
class OwnWindowStacking {
public:
    virtual ~OwnWindowStacking() = default;

    // The native ids of the stacked windows, front-most first; empty when the desktop gives no
    // order. A window the desktop does not stack is not in it. Main thread.
    virtual QList<quint64> frontToBack() const = 0;
};

} // namespace quaymark::platform
