#pragma once

#include <QString>

namespace quaymark::platform {

// A process that shows an item in the desktop's tray.
struct StatusNotifierProcess {
    qint32 pid = 0;
    QString executable; // the process's program file; empty when it could not be read
    bool operator==(const StatusNotifierProcess&) const = default;
};

} // namespace quaymark::platform
