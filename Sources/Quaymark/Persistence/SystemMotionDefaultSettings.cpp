#include "Persistence/SystemMotionDefaultSettings.hpp"

#include <QStringList>

#include <algorithm>

namespace quaymark {

namespace {

std::pair<QString, MotionDefaultSetting> entry(const char* id, const char* domain, const char* key, MotionDefaultValue value)
{
    return {QString::fromLatin1(id), {QString::fromLatin1(domain), QString::fromLatin1(key), std::move(value)}};
}

} // namespace

const QList<std::pair<QString, MotionDefaultSetting>>& SystemMotionDefaultSettings::settingTable()
{
    using V = MotionDefaultValue;
    static const QList<std::pair<QString, MotionDefaultSetting>> table{
        entry("systemReduceMotion", "com.apple.universalaccess", "reduceMotion", V::boolean(true)),
        entry("windowAnimation", "NSGlobalDomain", "NSAutomaticWindowAnimationsEnabled", V::boolean(false)),
        entry("scrollAnimation", "NSGlobalDomain", "NSScrollAnimationEnabled", V::boolean(false)),
        entry("windowResize", "NSGlobalDomain", "NSWindowResizeTime", V::real(0.001)),
        entry("quickLook", "NSGlobalDomain", "QLPanelAnimationDuration", V::real(0.0)),
        entry("scrollRubberband", "NSGlobalDomain", "NSScrollViewRubberbanding", V::boolean(false)),
        entry("documentRevision", "NSGlobalDomain", "NSDocumentRevisionsWindowTransformAnimation", V::boolean(false)),
        entry("fullscreenToolbar", "NSGlobalDomain", "NSToolbarFullScreenAnimationDuration", V::real(0.0)),
        entry("browserColumn", "NSGlobalDomain", "NSBrowserColumnAnimationSpeedMultiplier", V::real(0.0)),
        entry("dockLaunch", "com.apple.dock", "launchanim", V::boolean(false)),
        entry("missionControl", "com.apple.dock", "expose-animation-duration", V::real(0.0)),
        entry("launchpadShow", "com.apple.dock", "springboard-show-duration", V::real(0.0)),
        entry("launchpadHide", "com.apple.dock", "springboard-hide-duration", V::real(0.0)),
        entry("launchpadPage", "com.apple.dock", "springboard-page-duration", V::real(0.0)),
        entry("finderAnimation", "com.apple.finder", "DisableAllAnimations", V::boolean(true)),
    };
    return table;
}

const MotionDefaultSetting& SystemMotionDefaultSettings::desktopAnimationsSetting()
{
    static const MotionDefaultSetting setting{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                              MotionDefaultValue::boolean(false)};
    return setting;
}

QSet<QString> SystemMotionDefaultSettings::storedChoice(const QSet<QString>& ids)
{
    return allOptionIDs() & ids;
}

QSet<QString> SystemMotionDefaultSettings::selection(const QSet<QString>& storedIDs)
{
    return storedIDs.isEmpty() ? allOptionIDs() : storedChoice(storedIDs);
}

QList<MotionDefaultSetting> SystemMotionDefaultSettings::settings(const QSet<QString>& selectedIDs, bool withDesktopAnimations)
{
    QList<MotionDefaultSetting> result;
    for (const auto& [id, setting] : settingTable()) {
        if (!selectedIDs.contains(id))
            continue;
        result.append(setting);
        if (withDesktopAnimations && id == reduceMotionOptionID)
            result.append(desktopAnimationsSetting());
    }
    return result;
}

bool SystemMotionDefaultSettings::isKnownPreference(const QString& domain, const QString& key)
{
    const MotionDefaultSetting& desktop = desktopAnimationsSetting();
    if (domain == desktop.domain && key == desktop.key)
        return true;
    return std::any_of(settingTable().begin(), settingTable().end(),
                       [&](const auto& entry) { return entry.second.domain == domain && entry.second.key == key; });
}

} // namespace quaymark
