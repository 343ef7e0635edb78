#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"

#include "Models/StandardizedPath.hpp"

namespace quaymark::application_identity_keys {

QString bundleKey(const QString& bundleIdentifier) { return bundlePrefix + bundleIdentifier; }

QString pathKey(const QUrl& url) { return pathPrefix + standardizedPath(url); }

QString pathKey(const QString& path) { return pathPrefix + standardizedPath(path); }

QString runtimeKey(const QString& appID) { return runtimePrefix + appID; }

QString catalogueID(const std::optional<QString>& bundleIdentifier, const QUrl& appURL)
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        return bundleKey(*bundleIdentifier);
    return pathKey(appURL);
}

std::optional<QString> bundleIdentifier(const QString& key)
{
    if (!key.startsWith(bundlePrefix))
        return std::nullopt;
    return key.mid(bundlePrefix.size());
}

} // namespace quaymark::application_identity_keys
