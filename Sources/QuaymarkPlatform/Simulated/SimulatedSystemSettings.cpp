#include "Simulated/SimulatedSystemSettings.hpp"

#include <algorithm>

namespace quaymark::platform {

namespace SimulatedSystemKeys {

bool boolValue(const PreferenceDomains& domains, const QString& domain, const QString& key)
{
    const std::optional<PreferenceValue> value = domains.read(domain, key);
    if (!value)
        return false;
    if (value->type == PreferenceValue::Type::String) {
        const QString text = value->value.toString().trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
    }
    return value->value.toBool();
}

bool isDark(const PreferenceDomains& domains)
{
    const std::optional<PreferenceValue> value = domains.read(appearanceDomain, appearanceKey);
    return value && value->value.toString().compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0;
}

bool setDark(PreferenceDomains& domains, bool dark)
{
    // The light appearance is the key's absence, as on the real system.
    return dark ? domains.write(appearanceDomain, appearanceKey, PreferenceValue::string(QStringLiteral("Dark")))
                : domains.remove(appearanceDomain, appearanceKey);
}

int inputVolume(const PreferenceDomains& domains)
{
    const std::optional<PreferenceValue> value = domains.read(audioDomain, inputVolumeKey);
    if (!value)
        return defaultInputVolume;
    return std::clamp(static_cast<int>(value->value.toLongLong()), 0, 100);
}

} // namespace SimulatedSystemKeys

namespace {
using namespace SimulatedSystemKeys;

std::unexpected<SystemSettingError> refused(const QString& what)
{
    return std::unexpected(SystemSettingError{false, QStringLiteral("The simulated system did not change %1.").arg(what)});
}
} // namespace

std::expected<bool, SystemSettingError> SimulatedSystemSettings::flag(SystemSetting setting)
{
    switch (setting) {
    case SystemSetting::darkMode:
        return isDark(*m_domains);
    case SystemSetting::nightLight:
        return boolValue(*m_domains, displayDomain, nightShiftKey);
    case SystemSetting::showHiddenFiles:
        return boolValue(*m_domains, hiddenFilesDomain, hiddenFilesKey);
    case SystemSetting::outputMuted:
        return boolValue(*m_domains, audioDomain, outputMutedKey);
    case SystemSetting::inputVolume:
        return inputVolume() == 0;
    default:
        // The simulated system keeps these among its preferences, read by the switches directly.
        return std::unexpected(SystemSettingError{true, QStringLiteral("not a simulated setting")});
    }
}

std::expected<void, SystemSettingError> SimulatedSystemSettings::setFlag(SystemSetting setting, bool on)
{
    bool written = false;
    switch (setting) {
    case SystemSetting::darkMode:
        written = setDark(*m_domains, on);
        break;
    case SystemSetting::nightLight:
        written = m_domains->write(displayDomain, nightShiftKey, PreferenceValue::boolean(on));
        break;
    case SystemSetting::showHiddenFiles:
        written = m_domains->write(hiddenFilesDomain, hiddenFilesKey, PreferenceValue::boolean(on));
        break;
    case SystemSetting::outputMuted:
        written = m_domains->write(audioDomain, outputMutedKey, PreferenceValue::boolean(on));
        break;
    case SystemSetting::inputVolume:
        return setInputVolume(on ? 0 : defaultInputVolume);
    default:
        // The simulated system keeps these among its preferences, read by the switches directly.
        return std::unexpected(SystemSettingError{true, QStringLiteral("not a simulated setting")});
    }
    if (!written)
        return refused(QStringLiteral("the setting"));
    return {};
}

std::expected<int, SystemSettingError> SimulatedSystemSettings::inputVolume()
{
    return SimulatedSystemKeys::inputVolume(*m_domains);
}

std::expected<void, SystemSettingError> SimulatedSystemSettings::setInputVolume(int percent)
{
    if (!m_domains->write(audioDomain, inputVolumeKey, PreferenceValue::integer(std::clamp(percent, 0, 100))))
        return refused(QStringLiteral("the input volume"));
    return {};
}

} // namespace quaymark::platform
