// The simulated answers of System Events and of the interpreter's volume commands.

#include "Simulated/Browsers/SimulatedScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedSystemSettings.hpp"

#include <algorithm>

namespace quaymark::platform {

namespace {

using namespace SimulatedSystemKeys;

ScriptResult systemEventsError(const QString& what)
{
    return std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1,
                                       QStringLiteral("execution error: System Events got an error: Can’t set %1. (-10006)").arg(what)});
}

bool wantedState(const ScriptRequest& request)
{
    return request.parameters.value(QStringLiteral("on")).toBool();
}

ScriptResult writeFlag(SimulatedDesktop& desktop, const QString& domain, const QString& key, bool on, const QString& what)
{
    const std::shared_ptr<PreferenceDomains> domains = desktop.preferenceDomains();
    if (!domains || !domains->write(domain, key, PreferenceValue::boolean(on)))
        return systemEventsError(what);
    return QString();
}

ScriptResult setDarkMode(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const std::shared_ptr<PreferenceDomains> domains = desktop.preferenceDomains();
    if (!domains || !SimulatedSystemKeys::setDark(*domains, wantedState(request)))
        return systemEventsError(QStringLiteral("dark mode"));
    return QString();
}

ScriptResult outputMuted(SimulatedDesktop& desktop, const ScriptRequest&)
{
    const std::shared_ptr<PreferenceDomains> domains = desktop.preferenceDomains();
    const bool muted = domains && boolValue(*domains, audioDomain, outputMutedKey);
    return muted ? QStringLiteral("true\n") : QStringLiteral("false\n");
}

ScriptResult inputVolumeAnswer(SimulatedDesktop& desktop, const ScriptRequest&)
{
    const std::shared_ptr<PreferenceDomains> domains = desktop.preferenceDomains();
    if (!domains)
        return QStringLiteral("missing value\n");
    return QString::number(SimulatedSystemKeys::inputVolume(*domains)) + QLatin1Char('\n');
}

ScriptResult setInputVolume(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const std::shared_ptr<PreferenceDomains> domains = desktop.preferenceDomains();
    const int volume = std::clamp(request.parameters.value(QStringLiteral("volume")).toInt(), 0, 100);
    if (!domains || !domains->write(audioDomain, inputVolumeKey, PreferenceValue::integer(volume)))
        return systemEventsError(QStringLiteral("input volume"));
    return QString();
}

} // namespace

void registerSystemEventsScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::systemEventsSetDarkMode, setDarkMode);
    runner.registerOperation(ScriptOperation::systemEventsSetDockAutoHide, [](SimulatedDesktop& desktop, const ScriptRequest& request) {
        return writeFlag(desktop, dockDomain, dockAutoHideKey, wantedState(request), QStringLiteral("autohide"));
    });
    runner.registerOperation(ScriptOperation::systemEventsSetMenuBarAutoHide, [](SimulatedDesktop& desktop, const ScriptRequest& request) {
        return writeFlag(desktop, appearanceDomain, menuBarKey, wantedState(request), QStringLiteral("autohide menu bar"));
    });
    runner.registerOperation(ScriptOperation::volumeSetOutputMuted, [](SimulatedDesktop& desktop, const ScriptRequest& request) {
        return writeFlag(desktop, audioDomain, outputMutedKey, wantedState(request), QStringLiteral("output muted"));
    });
    runner.registerOperation(ScriptOperation::volumeOutputMuted, outputMuted);
    runner.registerOperation(ScriptOperation::volumeInputVolume, inputVolumeAnswer);
    runner.registerOperation(ScriptOperation::volumeSetInputVolume, setInputVolume);
}

} // namespace quaymark::platform
