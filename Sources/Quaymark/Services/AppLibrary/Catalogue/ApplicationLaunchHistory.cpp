#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"

#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QMap>

#include <cmath>

namespace quaymark::ApplicationLaunchHistory {

QStringList historyKeys(const std::optional<QString>& bundleIdentifier, const QUrl& appURL)
{
    QStringList keys{application_identity_keys::pathKey(appURL)};
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        keys << application_identity_keys::bundleKey(*bundleIdentifier);
    return keys;
}

LaunchTimes load(const QuaymarkRuntimeStore& store)
{
    const std::optional<QByteArray> text = store.data(storageKey);
    return text ? decode(*text) : LaunchTimes();
}

void recordLaunch(QuaymarkRuntimeStore& store, const std::optional<QString>& bundleIdentifier, const QUrl& appURL,
                  const QDateTime& now)
{
    LaunchTimes times = load(store);
    const double seconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    for (const QString& key : historyKeys(bundleIdentifier, appURL))
        times.insert(key, seconds);
    times = newest(times);
    QMap<QString, double> stored;
    for (auto time = times.begin(); time != times.end(); ++time)
        stored.insert(time.key(), time.value());
    store.set(stored, storageKey);
}

std::optional<QDateTime> lastUsedAt(const LaunchTimes& times, const std::optional<QString>& bundleIdentifier,
                                    const QUrl& appURL)
{
    std::optional<double> latest;
    for (const QString& key : historyKeys(bundleIdentifier, appURL))
        if (const auto found = times.constFind(key); found != times.constEnd() && (!latest || *found > *latest))
            latest = *found;
    if (!latest)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*latest * 1000.0)), Qt::UTC);
}

std::optional<QDateTime> lastUsedAt(const QuaymarkRuntimeStore& store, const std::optional<QString>& bundleIdentifier,
                                    const QUrl& appURL)
{
    return lastUsedAt(load(store), bundleIdentifier, appURL);
}

} // namespace quaymark::ApplicationLaunchHistory
