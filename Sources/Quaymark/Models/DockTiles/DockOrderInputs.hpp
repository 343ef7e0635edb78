#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Settings/AppSettings.hpp"

#include <QList>
#include <QSet>
#include <QUuid>

namespace quaymark {

// What the dock row's order is computed from: the settings (shortcuts, Trash switch), the running
// and kept applications, and the shortcuts shown as drawer links instead of in the row.
struct DockOrderInputs {
    AppSettings settings;
    QList<RunningAppInfo> runningApps;
    QSet<QUuid> uncommonShortcutIDs;
};

} // namespace quaymark
