#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

namespace quaymark::timeline_tests {

// A running application with windows of these numbers, as the timeline's inputs name it.
inline RunningAppInfo timelineTestApp(const QString& bundle, qint32 pid, QList<quint32> windows = {})
{
    RunningAppInfo app;
    app.bundleIdentifier = bundle;
    app.pid = pid;
    app.id = makeAppID(bundle, std::nullopt, pid);
    app.name = bundle;
    for (quint32 number : windows) {
        WindowInfo window;
        window.id = number;
        window.ownerPID = pid;
        window.bundleIdentifier = bundle;
        app.windows.append(window);
    }
    return app;
}

} // namespace quaymark::timeline_tests
