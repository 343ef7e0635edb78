#pragma once

#include <QJsonArray>

namespace quaymark::platform {

// The Dock's preferences, read only: the records of the stacks on its right-hand side, each
// {"tile-data": {"file-data": {"_CFURLString": ...}, "arrangement": ...}}. Linux has no Dock;
// only the simulated desktop has one.
class DockPreferences {
public:
    virtual ~DockPreferences() = default;
    // Empty when the Dock has none or its preferences do not read.
    virtual QJsonArray persistentOthers() const = 0;
};

} // namespace quaymark::platform
