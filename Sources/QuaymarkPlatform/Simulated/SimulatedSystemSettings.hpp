#pragma once

#include "Platform/System/PreferenceDomains.hpp"
#include "Platform/System/SystemSettings.hpp"

#include <memory>

namespace quaymark::platform {

// Where the simulated system keeps its switches: in its preference domains, as the real system's
// own tools and System Events read and change them. The sound keys stand in for the sound
// server's state.
namespace SimulatedSystemKeys {
inline const QString appearanceDomain = QStringLiteral("-g");
inline const QString appearanceKey = QStringLiteral("AppleInterfaceStyle");
inline const QString menuBarKey = QStringLiteral("_HIHideMenuBar");
inline const QString dockDomain = QStringLiteral("com.apple.dock");
inline const QString dockAutoHideKey = QStringLiteral("autohide");
inline const QString hiddenFilesDomain = QStringLiteral("com.apple.Finder");
inline const QString hiddenFilesKey = QStringLiteral("AppleShowAllFiles");
inline const QString displayDomain = QStringLiteral("com.quaymark.simulated.display");
inline const QString nightShiftKey = QStringLiteral("nightShiftEnabled");
inline const QString audioDomain = QStringLiteral("com.quaymark.simulated.audio");
inline const QString outputMutedKey = QStringLiteral("outputMuted");
inline const QString inputVolumeKey = QStringLiteral("inputVolume");
// The microphone's volume before anything changed it.
inline constexpr int defaultInputVolume = 75;

bool boolValue(const PreferenceDomains& domains, const QString& domain, const QString& key);
bool isDark(const PreferenceDomains& domains);
bool setDark(PreferenceDomains& domains, bool dark);
int inputVolume(const PreferenceDomains& domains);
} // namespace SimulatedSystemKeys

// The simulated system's switches, read and changed in its preference domains.
class SimulatedSystemSettings final : public SystemSettings {
public:
    explicit SimulatedSystemSettings(std::shared_ptr<PreferenceDomains> domains) : m_domains(std::move(domains)) {}

    std::expected<bool, SystemSettingError> flag(SystemSetting setting) override;
    std::expected<void, SystemSettingError> setFlag(SystemSetting setting, bool on) override;
    std::expected<int, SystemSettingError> inputVolume() override;
    std::expected<void, SystemSettingError> setInputVolume(int percent) override;

private:
    std::shared_ptr<PreferenceDomains> m_domains;
};

} // namespace quaymark::platform
