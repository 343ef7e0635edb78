#include "Services/QuickSwitches/VeroVavoroSwitches.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Platform/System/SystemSettings.hpp"
#include "Services/QuickSwitches/Shell.hpp"

#include <qcoro/qcorofuture.h>

namespace quaymark {

namespace VeroVavoroSwitches {

namespace {

using Status = std::expected<SwitchStatusValue, VeroVavoroError>;
using Change = std::optional<VeroVavoroError>;
using platform::SystemSetting;
using platform::SystemSettingError;

QString trueOrFalse(bool on)
{
    return on ? QLatin1String("true") : QLatin1String("false");
}

AppleScript::Script systemEventsScript(QString source, const QString& operation, bool on)
{
    return {AppleScript::systemEventsBundle, std::move(source), operation, {{QLatin1String("on"), on}}};
}

// The desktop setting behind a kind, where the desktop's own settings serve it.
std::optional<SystemSetting> desktopSetting(VeroVavoroKind kind)
{
    switch (kind) {
    case VeroVavoroKind::darkMode: return SystemSetting::darkMode;
    case VeroVavoroKind::mute: return SystemSetting::outputMuted;
    case VeroVavoroKind::nightShift: return SystemSetting::nightLight;
    case VeroVavoroKind::hiddenFiles: return SystemSetting::showHiddenFiles;
    case VeroVavoroKind::muteMicrophone: return SystemSetting::inputVolume;
    default: return std::nullopt;
    }
}

QString missingSettingInfo(VeroVavoroKind kind, const QString& detail)
{
    if (kind == VeroVavoroKind::nightShift)
        return QuaymarkL10n::text(QLatin1String("veroVavoro.nightShift.unsupported"), QLatin1String("Night Shift is not supported on this Mac"));
    Q_UNUSED(detail);
    return QuaymarkL10n::text(QLatin1String("veroVavoro.settingUnavailable"), QLatin1String("This desktop does not offer this setting."));
}

QString seamMissingInfo()
{
    return QuaymarkL10n::text(QLatin1String("veroVavoro.serviceUnavailable"), QLatin1String("This switch is not available here."));
}

Status fromDesktop(VeroVavoroKind kind, const std::expected<bool, SystemSettingError>& value)
{
    if (value)
        return SwitchStatusValue{*value, true, QString()};
    if (value.error().unavailable)
        return SwitchStatusValue{false, false, missingSettingInfo(kind, value.error().message)};
    return std::unexpected(VeroVavoroError::commandFailed(value.error().message));
}

Change changeFromDesktop(VeroVavoroKind kind, const std::expected<void, SystemSettingError>& done)
{
    if (done)
        return std::nullopt;
    if (done.error().unavailable)
        return VeroVavoroError::unsupported(missingSettingInfo(kind, done.error().message));
    return VeroVavoroError::commandFailed(done.error().message);
}

QCoro::Task<Status> readDesktop(VeroVavoroKind kind, SystemSetting setting, std::shared_ptr<platform::SystemSettings> settings)
{
    const std::expected<bool, SystemSettingError> value =
        co_await Shell::offMainThread<std::expected<bool, SystemSettingError>>([settings, setting] { return settings->flag(setting); });
    co_return fromDesktop(kind, value);
}

QCoro::Task<std::expected<void, SystemSettingError>> onPool(std::function<std::expected<void, SystemSettingError>()> job)
{
    co_return co_await Shell::offMainThread<std::expected<void, SystemSettingError>>(std::move(job));
}

Status fromSeam(const VeroVavoroSwitchSeam& seam)
{
    if (!seam)
        return SwitchStatusValue{false, false, seamMissingInfo()};
    return SwitchStatusValue{seam.isOn(), true, QString()};
}

QCoro::Task<Change> changeSeam(const VeroVavoroSwitchSeam& seam, bool on)
{
    if (!seam)
        co_return VeroVavoroError::unsupported(seamMissingInfo());
    co_return co_await seam.setOn(on);
}

// Writes a preference, then restarts the process that reads it (a failed write restarts nothing).
QCoro::Task<Change> writeAndRestart(std::shared_ptr<const VeroVavoroEnvironment> environment, QString domain, QString key, bool value,
                                    QString process)
{
    const std::expected<void, VeroVavoroError> written = co_await Shell::writeBoolDefaults(domain, key, value);
    if (!written)
        co_return written.error();
    if (environment->restartProcess)
        environment->restartProcess(process);
    co_return std::nullopt;
}

QCoro::Task<Change> fromScript(QCoro::Task<std::expected<void, VeroVavoroError>> script)
{
    const std::expected<void, VeroVavoroError> done = co_await std::move(script);
    if (!done)
        co_return done.error();
    co_return std::nullopt;
}

int rememberedVolume(const VeroVavoroEnvironment& environment)
{
    const int remembered = environment.runtimeStore ? environment.runtimeStore->value<int>(lastMicrophoneVolumeKey, 0) : 0;
    return remembered == 0 ? fallbackMicrophoneVolume : remembered;
}

void rememberVolume(const VeroVavoroEnvironment& environment, std::optional<int> volume)
{
    // A silent microphone keeps the volume from before it went silent.
    if (volume && *volume <= 0)
        return;
    if (environment.runtimeStore)
        environment.runtimeStore->set(volume.value_or(fallbackMicrophoneVolume), lastMicrophoneVolumeKey);
}

QCoro::Task<Change> setMicrophone(std::shared_ptr<const VeroVavoroEnvironment> environment, bool mute)
{
    const std::shared_ptr<platform::SystemSettings> settings = environment->systemSettings;
    if (settings) {
        if (mute) {
            const auto volume = co_await Shell::offMainThread<std::expected<int, SystemSettingError>>(
                [settings] { return settings->inputVolume(); });
            if (!volume)
                co_return changeFromDesktop(VeroVavoroKind::muteMicrophone, std::unexpected(volume.error()));
            rememberVolume(*environment, *volume);
            const auto silenced = co_await onPool([settings] { return settings->setInputVolume(0); });
            co_return changeFromDesktop(VeroVavoroKind::muteMicrophone, silenced);
        }
        const int volume = rememberedVolume(*environment);
        const auto restored = co_await onPool([settings, volume] { return settings->setInputVolume(volume); });
        co_return changeFromDesktop(VeroVavoroKind::muteMicrophone, restored);
    }
    if (mute) {
        const std::expected<QString, VeroVavoroError> answer = co_await AppleScript::string(environment, readInputVolumeScript());
        if (!answer)
            co_return answer.error();
        rememberVolume(*environment, parseVolume(*answer));
        co_return co_await fromScript(AppleScript::run(environment, inputVolumeScript(0)));
    }
    co_return co_await fromScript(AppleScript::run(environment, inputVolumeScript(rememberedVolume(*environment))));
}

} // namespace

AppleScript::Script darkModeScript(bool on)
{
    return systemEventsScript(QLatin1String("tell application \"System Events\"\n    tell appearance preferences to set dark mode to ")
                                  + trueOrFalse(on) + QLatin1String("\nend tell"),
                              platform::ScriptOperation::systemEventsSetDarkMode, on);
}

AppleScript::Script outputMutedScript(bool on)
{
    return {QString(), QLatin1String("set volume output muted ") + trueOrFalse(on), platform::ScriptOperation::volumeSetOutputMuted,
            {{QLatin1String("on"), on}}};
}

AppleScript::Script dockAutoHideScript(bool on)
{
    return systemEventsScript(QLatin1String("tell application \"System Events\" to set the autohide of the dock preferences to ")
                                  + trueOrFalse(on),
                              platform::ScriptOperation::systemEventsSetDockAutoHide, on);
}

AppleScript::Script menuBarAutoHideScript(bool on)
{
    return systemEventsScript(QLatin1String("tell application \"System Events\" to tell dock preferences to set autohide menu bar to ")
                                  + trueOrFalse(on),
                              platform::ScriptOperation::systemEventsSetMenuBarAutoHide, on);
}

AppleScript::Script inputVolumeScript(int volume)
{
    return {QString(), QLatin1String("set volume input volume ") + QString::number(volume), platform::ScriptOperation::volumeSetInputVolume,
            {{QLatin1String("volume"), volume}}};
}

AppleScript::Script readOutputMutedScript()
{
    return {QString(), QLatin1String("output muted of (get volume settings)"), platform::ScriptOperation::volumeOutputMuted, {}};
}

AppleScript::Script readInputVolumeScript()
{
    return {QString(), QLatin1String("input volume of (get volume settings)"), platform::ScriptOperation::volumeInputVolume, {}};
}

std::optional<int> parseVolume(const QString& answer)
{
    bool ok = false;
    const int value = answer.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QCoro::Task<Status> currentStatus(VeroVavoroKind kind, std::shared_ptr<const VeroVavoroEnvironment> environment)
{
    if (const std::optional<SystemSetting> setting = desktopSetting(kind); setting && environment->systemSettings)
        co_return co_await readDesktop(kind, *setting, environment->systemSettings);
    switch (kind) {
    case VeroVavoroKind::hideDesktop: {
        // The file manager draws the desktop unless told not to.
        const bool drawsDesktop = co_await Shell::boolDefaults(QLatin1String("com.apple.finder"), QLatin1String("CreateDesktop"), true);
        co_return SwitchStatusValue{!drawsDesktop, true, QString()};
    }
    case VeroVavoroKind::darkMode: {
        const QString style = co_await Shell::stringDefaults(QLatin1String("-g"), QLatin1String("AppleInterfaceStyle"), QLatin1String("Light"));
        co_return SwitchStatusValue{style.compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0, true, QString()};
    }
    case VeroVavoroKind::mute: {
        const std::expected<bool, VeroVavoroError> muted = co_await AppleScript::boolean(environment, readOutputMutedScript());
        if (!muted)
            co_return std::unexpected(muted.error());
        co_return SwitchStatusValue{*muted, true, QString()};
    }
    case VeroVavoroKind::nightShift:
        co_return SwitchStatusValue{false, false, missingSettingInfo(kind, QString())};
    case VeroVavoroKind::autohideDock: {
        const bool value = co_await Shell::boolDefaults(QLatin1String("com.apple.dock"), QLatin1String("autohide"), false);
        co_return SwitchStatusValue{value, true, QString()};
    }
    case VeroVavoroKind::autohideMenuBar: {
        const bool value = co_await Shell::boolDefaults(QLatin1String("-g"), QLatin1String("_HIHideMenuBar"), false);
        co_return SwitchStatusValue{value, true, QString()};
    }
    case VeroVavoroKind::hiddenFiles: {
        const bool value = co_await Shell::boolDefaults(QLatin1String("com.apple.Finder"), QLatin1String("AppleShowAllFiles"), false);
        co_return SwitchStatusValue{value, true, QString()};
    }
    case VeroVavoroKind::muteMicrophone: {
        const std::expected<QString, VeroVavoroError> answer = co_await AppleScript::string(environment, readInputVolumeScript());
        if (!answer)
            co_return std::unexpected(answer.error());
        co_return SwitchStatusValue{parseVolume(*answer).value_or(fallbackMicrophoneVolume) == 0, true, QString()};
    }
    case VeroVavoroKind::backNoises: {
        const bool value = co_await Shell::boolDefaults(QLatin1String("com.apple.ComfortSounds"), QLatin1String("comfortSoundsEnabled"), false);
        co_return SwitchStatusValue{value, true, QString()};
    }
    case VeroVavoroKind::keyboardScreenCleanMode:
        co_return fromSeam(environment->cleanMode);
    case VeroVavoroKind::keepScreenAwake:
        co_return fromSeam(environment->keepScreenAwake);
    case VeroVavoroKind::reduceSystemMotion:
        co_return fromSeam(environment->reduceSystemMotion);
    }
    co_return std::unexpected(VeroVavoroError::commandFailed(QString()));
}

QCoro::Task<Change> set(VeroVavoroKind kind, bool isOn, std::shared_ptr<const VeroVavoroEnvironment> environment)
{
    if (kind == VeroVavoroKind::muteMicrophone)
        co_return co_await setMicrophone(environment, isOn);
    if (const std::optional<SystemSetting> setting = desktopSetting(kind); setting && environment->systemSettings) {
        const std::shared_ptr<platform::SystemSettings> settings = environment->systemSettings;
        const SystemSetting which = *setting;
        const auto done = co_await onPool([settings, which, isOn] { return settings->setFlag(which, isOn); });
        co_return changeFromDesktop(kind, done);
    }
    switch (kind) {
    case VeroVavoroKind::hideDesktop:
        co_return co_await writeAndRestart(environment, QLatin1String("com.apple.finder"), QLatin1String("CreateDesktop"), !isOn,
                                           QLatin1String("Finder"));
    case VeroVavoroKind::darkMode:
        co_return co_await fromScript(AppleScript::run(environment, darkModeScript(isOn)));
    case VeroVavoroKind::mute:
        co_return co_await fromScript(AppleScript::run(environment, outputMutedScript(isOn)));
    case VeroVavoroKind::nightShift:
        co_return VeroVavoroError::unsupported(
            QuaymarkL10n::text(QLatin1String("veroVavoro.nightShift.apiUnavailable"), QLatin1String("The Night Shift interface is unavailable.")));
    case VeroVavoroKind::autohideDock:
        if (environment->dockAutoHideSetter) {
            environment->dockAutoHideSetter(isOn);
            co_return std::nullopt;
        }
        co_return co_await fromScript(AppleScript::run(environment, dockAutoHideScript(isOn)));
    case VeroVavoroKind::autohideMenuBar:
        co_return co_await fromScript(AppleScript::run(environment, menuBarAutoHideScript(isOn)));
    case VeroVavoroKind::hiddenFiles:
        co_return co_await writeAndRestart(environment, QLatin1String("com.apple.Finder"), QLatin1String("AppleShowAllFiles"), isOn,
                                           QLatin1String("Finder"));
    case VeroVavoroKind::backNoises:
        co_return co_await writeAndRestart(environment, QLatin1String("com.apple.ComfortSounds"), QLatin1String("comfortSoundsEnabled"), isOn,
                                           QLatin1String("heard"));
    case VeroVavoroKind::keyboardScreenCleanMode:
        co_return co_await changeSeam(environment->cleanMode, isOn);
    case VeroVavoroKind::keepScreenAwake:
        co_return co_await changeSeam(environment->keepScreenAwake, isOn);
    case VeroVavoroKind::reduceSystemMotion:
        co_return co_await changeSeam(environment->reduceSystemMotion, isOn);
    case VeroVavoroKind::muteMicrophone:
        break;
    }
    co_return std::nullopt;
}

} // namespace VeroVavoroSwitches

} // namespace quaymark
