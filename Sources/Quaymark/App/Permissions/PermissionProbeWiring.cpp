#include "App/Permissions/PermissionProbeWiring.hpp"

#include "App/Permissions/StoredAutomationGrantsWiring.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Platform.hpp"
#include "Processes/SelfProbeProcess.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"
#include "Simulated/PermissionStateFile.hpp"

#include <QDir>
#include <QObject>

namespace quaymark {

namespace {

// Undoes the installation when its owner goes.
class Installation final : public QObject {
public:
    using QObject::QObject;
    ~Installation() override
    {
        AutomationPermissionProcessProbe::install({});
        platform::SelfProbeProcess::setStateFile({});
    }
};

} // namespace

QString PermissionProbeWiring::install(const platform::Platform& platform, const QuaymarkFolders& folders, Scheduler& scheduler,
                                       QObject* owner)
{
    const Clock* clock = &scheduler.clock();
    AutomationPermissionProcessProbe::install({platform.workspace, &scheduler, [clock] { return clock->now(); }});
    new Installation(owner);
    StoredAutomationGrantsWiring::install(platform, folders, owner);
    QString published;
    if (const auto runtime = folders.runtime(); runtime && platform.permissions) {
        const QString path = QDir(*runtime).filePath(QLatin1String(platform::PermissionStateFile::fileName));
        if (platform.permissions->publishForFreshProcesses(path))
            published = path;
    }
    // Without a file the copies read the simulated desktop as it starts.
    platform::SelfProbeProcess::setStateFile(published);
    return published;
}

} // namespace quaymark
