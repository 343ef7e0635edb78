#include "Platform/Workspace/WorkspaceChanges.hpp"

namespace quaymark::platform {

void announceWorkspaceChanges(Workspace& workspace, const QList<RunningApplication>& previous,
                              const QList<RunningApplication>& current)
{
    auto find = [](const QList<RunningApplication>& list, qint32 pid) -> const RunningApplication* {
        for (const RunningApplication& application : list)
            if (application.pid == pid)
                return &application;
        return nullptr;
    };
    for (const RunningApplication& application : previous)
        if (!find(current, application.pid))
            Q_EMIT workspace.applicationTerminated(application);
    for (const RunningApplication& application : current) {
        const RunningApplication* before = find(previous, application.pid);
        // A process its desktop entry now names otherwise (an entry installed or removed) is
        // told as the end of the one and the launch of the other.
        if (before && before->bundlePath != application.bundlePath) {
            Q_EMIT workspace.applicationTerminated(*before);
            before = nullptr;
        }
        if (!before) {
            Q_EMIT workspace.applicationLaunched(application);
            if (application.isActive)
                Q_EMIT workspace.applicationActivated(application);
            continue;
        }
        if (before->isHidden != application.isHidden)
            application.isHidden ? Q_EMIT workspace.applicationHidden(application) : Q_EMIT workspace.applicationUnhidden(application);
    }
    for (const RunningApplication& application : previous) {
        const RunningApplication* now = find(current, application.pid);
        if (application.isActive && (!now || !now->isActive))
            Q_EMIT workspace.applicationDeactivated(now ? *now : application);
    }
    for (const RunningApplication& application : current) {
        const RunningApplication* before = find(previous, application.pid);
        if (before && application.isActive && !before->isActive)
            Q_EMIT workspace.applicationActivated(application);
    }
}

} // namespace quaymark::platform
