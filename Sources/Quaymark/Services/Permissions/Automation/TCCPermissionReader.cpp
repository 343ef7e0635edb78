#include "Services/Permissions/Automation/TCCPermissionReader.hpp"

#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <mutex>

namespace quaymark {

namespace {

std::mutex& readerConfigurationLock()
{
    static std::mutex lock;
    return lock;
}

TCCPermissionReader::Configuration& installedReaderConfiguration()
{
    static TCCPermissionReader::Configuration configuration;
    return configuration;
}

} // namespace

void TCCPermissionReader::install(Configuration configuration)
{
    std::lock_guard guard(readerConfigurationLock());
    installedReaderConfiguration() = std::move(configuration);
}

TCCPermissionReader::Configuration TCCPermissionReader::configuration()
{
    std::lock_guard guard(readerConfigurationLock());
    return installedReaderConfiguration();
}

const QList<AutomationPermissionTarget>& TCCPermissionReader::automationTargets()
{
    static const QList<AutomationPermissionTarget> targets{
        {QStringLiteral("Finder"), QStringLiteral("com.apple.finder")},
        {QStringLiteral("Safari"), QStringLiteral("com.apple.Safari")},
        {QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("Chrome Canary"), QStringLiteral("com.google.Chrome.canary")},
        {QStringLiteral("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("Brave Browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("Chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("Arc"), QStringLiteral("company.thebrowser.Browser")},
        {QStringLiteral("Dia"), QStringLiteral("company.thebrowser.dia")},
        {QStringLiteral("Vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("Opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("Helium"), QStringLiteral("net.imput.helium")},
        {QStringLiteral("System Events"), QStringLiteral("com.apple.systemevents")},
    };
    return targets;
}

QStringList TCCPermissionReader::automationTargetBundleIdentifiers()
{
    QStringList identifiers;
    for (const auto& target : automationTargets())
        identifiers.append(target.bundleIdentifier);
    return identifiers;
}

QList<AutomationPermissionTarget> TCCPermissionReader::automationTargets(const QList<AutomationPermissionTarget>& prioritizing)
{
    QList<AutomationPermissionTarget> merged;
    QSet<QString> seen;
    const auto keep = [&](const AutomationPermissionTarget& target) {
        const QString key = target.bundleIdentifier.toLower();
        if (seen.contains(key))
            return;
        seen.insert(key);
        merged.append(target);
    };
    for (const auto& target : prioritizing)
        keep(target);
    for (const auto& target : automationTargets())
        keep(target);
    return merged;
}

bool TCCPermissionReader::readsStoredGrants(const std::optional<int>& systemMajorVersion)
{
    return !systemMajorVersion || *systemMajorVersion < 27;
}

QHash<QString, TCCPermissionStatus> TCCPermissionReader::automationStatuses(const QStringList& targetBundleIdentifiers)
{
    QHash<QString, TCCPermissionStatus> result;
    if (targetBundleIdentifiers.isEmpty())
        return result;
    const Configuration configuration = TCCPermissionReader::configuration();
    QHash<QString, TCCPermissionStatus> stored;
    if (readsStoredGrants(configuration.systemMajorVersion)) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (configuration.beforeRead && (!app || QThread::currentThread() != app->thread()))
            configuration.beforeRead();
        stored = StoredAutomationPermissionReader::statuses(configuration.clientBundleIdentifier, configuration.databasePath);
    }
    for (const QString& target : targetBundleIdentifiers) {
        if (result.contains(target))
            continue;
        const auto found = stored.constFind(target);
        if (found != stored.cend())
            result.insert(target, *found);
        else if (configuration.fallback)
            result.insert(target, configuration.fallback(target));
        else
            result.insert(target, AutomationPermissionProcessProbe::status(target));
    }
    return result;
}

TCCPermissionStatus TCCPermissionReader::automationStatus(const QString& targetBundleIdentifier,
                                                          const std::optional<QString>& clientBundleIdentifier)
{
    if (!clientBundleIdentifier)
        return TCCPermissionStatus::unknown;
    const std::optional<QString> own = configuration().clientBundleIdentifier;
    if (!own || *own != *clientBundleIdentifier)
        return TCCPermissionStatus::unknown;
    return automationStatuses({targetBundleIdentifier}).value(targetBundleIdentifier, TCCPermissionStatus::unknown);
}

} // namespace quaymark
