#include "Services/QuickSwitches/VeroVavoroSwitches.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Platform/System/SystemSettings.hpp"
#include "Platform/Workspace/DesktopAppearance.hpp"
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
std::optional<SystemSetting> desktopSetting(VeroVavoroKind kind, const VeroVavoroEnvironment& environment)
{
    if (!environment.systemSettings)
        return std::nullopt;
    switch (kind) {
    case VeroVavoroKind::darkMode: return SystemSetting::darkMode;
    case VeroVavoroKind::mute: return SystemSetting::outputMuted;
    case VeroVavoroKind::nightShift: return SystemSetting::nightLight;
    case VeroVavoroKind::hiddenFiles: return SystemSetting::showHiddenFiles;
    case VeroVavoroKind::muteMicrophone: return SystemSetting::inputVolume;
    default: break;
    }
    if (!environment.shellSwitchesFromDesktop)
        return std::nullopt;
    switch (kind) {
    case VeroVavoroKind::hideDesktop: return SystemSetting::hideDesktopIcons;
    case VeroVavoroKind::autohideDock: return SystemSetting::dockAutoHide;
    case VeroVavoroKind::autohideMenuBar: return SystemSetting::menuBarAutoHide;
    case VeroVavoroKind::backNoises: return SystemSetting::backgroundSounds;
    default: return std::nullopt;
    }
}

QString missingSettingInfo(VeroVavoroKind kind, SystemSettingError::Lack lack = SystemSettingError::Lack::setting)
{
    // The sound switches name what the machine lacks: the sound server, or its client.
    if (lack == SystemSettingError::Lack::soundServer)
        return kind == VeroVavoroKind::muteMicrophone
                   ? QuaymarkL10n::text(QStringLiteral("veroVavoro.muteMicrophone.noSoundServer"),
                                        QStringLiteral("No sound server is running: neither PipeWire (with pipewire-pulse) nor "
                                                       "PulseAudio answers, so the microphone can't be muted."))
                   : QuaymarkL10n::text(QStringLiteral("veroVavoro.mute.noSoundServer"),
                                        QStringLiteral("No sound server is running: neither PipeWire (with pipewire-pulse) nor "
                                                       "PulseAudio answers, so the sound can't be muted."));
    if (lack == SystemSettingError::Lack::soundClient)
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.mute.noPactl"),
                                  QStringLiteral("pactl, the sound server's command-line client, is not installed (it comes with "
                                                 "pulseaudio-utils or pipewire-pulse), so the sound can't be muted from here."));
    if (lack == SystemSettingError::Lack::dockNotRunning)
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideDock.notRunning"),
                                  QStringLiteral("plank is installed but not running on this display: start plank, and its dock can "
                                                 "hide itself."));
    switch (kind) {
    case VeroVavoroKind::nightShift:
        return QuaymarkDesktopWords::text(QStringLiteral("veroVavoro.nightShift.unsupported"), QStringLiteral("Night Shift is not supported on this Mac"),
                                          QStringLiteral("This desktop has no night light setting."));
    case VeroVavoroKind::hideDesktop:
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.hideDesktop.unavailable"),
                                  QStringLiteral("This desktop has no setting for its icons: neither GNOME's desktop-icons extension, "
                                                 "MATE's desktop nor Xfce's desktop is installed."));
    case VeroVavoroKind::autohideDock:
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideDock.unavailable"),
                                  QStringLiteral("This desktop has no dock that hides itself: neither GNOME's dock extension, plank "
                                                 "nor an Xfce panel is installed."));
    case VeroVavoroKind::autohideMenuBar:
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideMenuBar.unavailable"),
                                  QStringLiteral("This desktop's top bar cannot hide itself; only an Xfce top panel can."));
    case VeroVavoroKind::backNoises:
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.backNoises.unavailable"),
                                  QStringLiteral("This desktop plays no background sounds."));
    default:
        return QuaymarkL10n::text(QStringLiteral("veroVavoro.settingUnavailable"), QStringLiteral("This desktop does not offer this setting."));
    }
}

VeroVavoroError nightShiftUnavailable()
{
    return VeroVavoroError::unsupported(
        QuaymarkL10n::text(QStringLiteral("veroVavoro.nightShift.apiUnavailable"), QStringLiteral("The Night Shift interface is unavailable.")));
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
        return SwitchStatusValue{false, false, missingSettingInfo(kind, value.error().lack)};
    return std::unexpected(VeroVavoroError::commandFailed(value.error().message));
}

Change changeFromDesktop(VeroVavoroKind kind, const std::expected<void, SystemSettingError>& done)
{
    if (done)
        return std::nullopt;
    if (done.error().unavailable)
        return VeroVavoroError::unsupported(missingSettingInfo(kind, done.error().lack));
    return VeroVavoroError::commandFailed(done.error().message);
}

// Awaited expressions below hold no temporaries: the compiler mishandles their lifetime across
// a suspension, so arguments are named first.
const QString kFinderDomain = QStringLiteral("com.apple.finder");
const QString kFinderCapitalDomain = QStringLiteral("com.apple.Finder");
const QString kGlobalDomain = QStringLiteral("-g");
const QString kDockDomain = QStringLiteral("com.apple.dock");
const QString kSoundsDomain = QStringLiteral("com.apple.ComfortSounds");
const QString kCreateDesktopKey = QStringLiteral("CreateDesktop");
const QString kInterfaceStyleKey = QStringLiteral("AppleInterfaceStyle");
const QString kHideMenuBarKey = QStringLiteral("_HIHideMenuBar");
const QString kAutoHideKey = QStringLiteral("autohide");
const QString kShowAllFilesKey = QStringLiteral("AppleShowAllFiles");
const QString kSoundsEnabledKey = QStringLiteral("comfortSoundsEnabled");
const QString kLightStyle = QStringLiteral("Light");
const QString kFinderProcess = QStringLiteral("Finder");
const QString kSoundsProcess = QStringLiteral("heard");

template <typename R>
QCoro::Task<R> onPool(std::function<R()> job)
{
    Shell::PoolJob<R> waiting(std::move(job));
    const R result = co_await waiting;
    co_return result;
}

Status fromSeam(const VeroVavoroSwitchSeam& seam)
{
    if (!seam)
        return SwitchStatusValue{false, false, seam.unavailableInfo.isEmpty() ? seamMissingInfo() : seam.unavailableInfo};
    return SwitchStatusValue{seam.isOn(), true, QString()};
}

QCoro::Task<Change> changeSeam(const VeroVavoroSwitchSeam& seam, bool on)
{
    if (!seam)
        co_return VeroVavoroError::unsupported(seam.unavailableInfo.isEmpty() ? seamMissingInfo() : seam.unavailableInfo);
    const Change result = co_await seam.setOn(on);
    co_return result;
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

QCoro::Task<Change> runScriptChange(std::shared_ptr<const VeroVavoroEnvironment> environment, AppleScript::Script script)
{
    const std::expected<void, VeroVavoroError> done = co_await AppleScript::run(environment, script);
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
            std::function<std::expected<int, SystemSettingError>()> read = [settings] { return settings->inputVolume(); };
            const std::expected<int, SystemSettingError> volume = co_await onPool(std::move(read));
            if (!volume)
                co_return changeFromDesktop(VeroVavoroKind::muteMicrophone, std::unexpected(volume.error()));
            rememberVolume(*environment, *volume);
            std::function<std::expected<void, SystemSettingError>()> silence = [settings] { return settings->setInputVolume(0); };
            const std::expected<void, SystemSettingError> silenced = co_await onPool(std::move(silence));
            co_return changeFromDesktop(VeroVavoroKind::muteMicrophone, silenced);
        }
        const int volume = rememberedVolume(*environment);
        std::function<std::expected<void, SystemSettingError>()> restore = [settings, volume] { return settings->setInputVolume(volume); };
        const std::expected<void, SystemSettingError> restored = co_await onPool(std::move(restore));
        co_return changeFromDesktop(VeroVavoroKind::muteMicrophone, restored);
    }
    if (mute) {
        const AppleScript::Script read = readInputVolumeScript();
        const std::expected<QString, VeroVavoroError> answer = co_await AppleScript::string(environment, read);
        if (!answer)
            co_return answer.error();
        rememberVolume(*environment, parseVolume(*answer));
        const AppleScript::Script silence = inputVolumeScript(0);
        const Change silenced = co_await runScriptChange(environment, silence);
        co_return silenced;
    }
    const AppleScript::Script restore = inputVolumeScript(rememberedVolume(*environment));
    const Change restored = co_await runScriptChange(environment, restore);
    co_return restored;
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

bool isServedByDesktop(VeroVavoroKind kind, const VeroVavoroEnvironment& environment)
{
    return desktopSetting(kind, environment).has_value();
}

std::function<Status()> blockingRead(VeroVavoroKind kind, const std::shared_ptr<const VeroVavoroEnvironment>& environment)
{
    if (const std::optional<SystemSetting> setting = desktopSetting(kind, *environment))
        return [kind, which = *setting, settings = environment->systemSettings] { return fromDesktop(kind, settings->flag(which)); };
    const auto preference = [](QString domain, QString key, bool defaultValue, bool inverted) -> std::function<Status()> {
        return [domain, key, defaultValue, inverted] {
            return Status(SwitchStatusValue{Shell::readBoolDefaults(domain, key, defaultValue) != inverted, true, QString()});
        };
    };
    switch (kind) {
    case VeroVavoroKind::hideDesktop:
        // The file manager draws the desktop unless told not to.
        return preference(kFinderDomain, kCreateDesktopKey, true, true);
    case VeroVavoroKind::darkMode:
        return [] {
            const QString style = Shell::readStringDefaults(kGlobalDomain, kInterfaceStyleKey, kLightStyle);
            return Status(SwitchStatusValue{style.compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0, true, QString()});
        };
    case VeroVavoroKind::autohideDock:
        return preference(kDockDomain, kAutoHideKey, false, false);
    case VeroVavoroKind::autohideMenuBar:
        return preference(kGlobalDomain, kHideMenuBarKey, false, false);
    case VeroVavoroKind::hiddenFiles:
        return preference(kFinderCapitalDomain, kShowAllFilesKey, false, false);
    case VeroVavoroKind::backNoises:
        return preference(kSoundsDomain, kSoundsEnabledKey, false, false);
    default:
        return {};
    }
}

QCoro::Task<Status> currentStatus(VeroVavoroKind kind, std::shared_ptr<const VeroVavoroEnvironment> environment)
{
    if (std::function<Status()> read = blockingRead(kind, environment)) {
        const Status status = co_await onPool(std::move(read));
        co_return status;
    }
    switch (kind) {
    case VeroVavoroKind::mute: {
        const AppleScript::Script script = readOutputMutedScript();
        const std::expected<bool, VeroVavoroError> muted = co_await AppleScript::boolean(environment, script);
        if (!muted)
            co_return std::unexpected(muted.error());
        co_return SwitchStatusValue{*muted, true, QString()};
    }
    case VeroVavoroKind::nightShift:
        co_return SwitchStatusValue{false, false, missingSettingInfo(kind)};
    case VeroVavoroKind::muteMicrophone: {
        const AppleScript::Script script = readInputVolumeScript();
        const std::expected<QString, VeroVavoroError> answer = co_await AppleScript::string(environment, script);
        if (!answer)
            co_return std::unexpected(answer.error());
        co_return SwitchStatusValue{parseVolume(*answer).value_or(fallbackMicrophoneVolume) == 0, true, QString()};
    }
    case VeroVavoroKind::keyboardScreenCleanMode:
        co_return fromSeam(environment->cleanMode);
    case VeroVavoroKind::keepScreenAwake:
        co_return fromSeam(environment->keepScreenAwake);
    case VeroVavoroKind::reduceSystemMotion:
        co_return fromSeam(environment->reduceSystemMotion);
    default:
        break;
    }
    co_return std::unexpected(VeroVavoroError::commandFailed(QString()));
}

QCoro::Task<Change> set(VeroVavoroKind kind, bool isOn, std::shared_ptr<const VeroVavoroEnvironment> environment)
{
    if (kind == VeroVavoroKind::muteMicrophone) {
        const Change result = co_await setMicrophone(environment, isOn);
        co_return result;
    }
    if (const std::optional<SystemSetting> setting = desktopSetting(kind, *environment)) {
        const std::shared_ptr<platform::SystemSettings> settings = environment->systemSettings;
        const SystemSetting which = *setting;
        std::function<std::expected<void, SystemSettingError>()> job = [settings, which, isOn] { return settings->setFlag(which, isOn); };
        const std::expected<void, SystemSettingError> done = co_await onPool(std::move(job));
        if (done && kind == VeroVavoroKind::darkMode && environment->desktopAppearance)
            environment->desktopAppearance->takeWrittenColorScheme(isOn ? platform::ColorScheme::Dark : platform::ColorScheme::Light);
        co_return changeFromDesktop(kind, done);
    }
    std::optional<AppleScript::Script> script;
    switch (kind) {
    case VeroVavoroKind::hideDesktop: {
        const Change result = co_await writeAndRestart(environment, kFinderDomain, kCreateDesktopKey, !isOn, kFinderProcess);
        co_return result;
    }
    case VeroVavoroKind::hiddenFiles: {
        const Change result = co_await writeAndRestart(environment, kFinderCapitalDomain, kShowAllFilesKey, isOn, kFinderProcess);
        co_return result;
    }
    case VeroVavoroKind::backNoises: {
        const Change result = co_await writeAndRestart(environment, kSoundsDomain, kSoundsEnabledKey, isOn, kSoundsProcess);
        co_return result;
    }
    case VeroVavoroKind::darkMode:
        script = darkModeScript(isOn);
        break;
    case VeroVavoroKind::mute:
        script = outputMutedScript(isOn);
        break;
    case VeroVavoroKind::nightShift:
        co_return nightShiftUnavailable();
    case VeroVavoroKind::autohideDock:
        if (environment->dockAutoHideSetter) {
            environment->dockAutoHideSetter(isOn);
            co_return std::nullopt;
        }
        script = dockAutoHideScript(isOn);
        break;
    case VeroVavoroKind::autohideMenuBar:
        script = menuBarAutoHideScript(isOn);
        break;
    case VeroVavoroKind::keyboardScreenCleanMode:
    case VeroVavoroKind::keepScreenAwake:
    case VeroVavoroKind::reduceSystemMotion: {
        const VeroVavoroSwitchSeam& seam = kind == VeroVavoroKind::keyboardScreenCleanMode ? environment->cleanMode
                                           : kind == VeroVavoroKind::keepScreenAwake      ? environment->keepScreenAwake
                                                                                          : environment->reduceSystemMotion;
        const Change result = co_await changeSeam(seam, isOn);
        co_return result;
    }
    case VeroVavoroKind::muteMicrophone:
        break;
    }
    if (!script)
        co_return std::nullopt;
    const AppleScript::Script chosen = *script;
    const Change result = co_await runScriptChange(environment, chosen);
    co_return result;
}

} // namespace VeroVavoroSwitches

} // namespace quaymark
