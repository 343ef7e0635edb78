#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// The cheap test whether the running-apps list needs a rebuild: the app IDs that the workspace's
// regular applications would produce, against the IDs of the listed running entries.
namespace RunningAppProcessList {

struct Process {
    qint32 pid = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath; // standardised path of the bundle URL
    std::optional<QString> name;
};

// App-ID keys in workspace order; nameless processes and nested bundles that repeat their host's
// name are left out, as the snapshot leaves them out.
QSet<QString> processKeys(const QList<Process>& processes);

bool changed(const QSet<QString>& runningIDs, const QList<Process>& processes);

} // namespace RunningAppProcessList

} // namespace quaymark
