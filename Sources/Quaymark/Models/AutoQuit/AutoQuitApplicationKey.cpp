#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"

namespace quaymark::AutoQuitApplicationKey {

namespace keys_ = application_identity_keys;

namespace {
const QString namePrefix = QStringLiteral("name:");
}

QString bundleKey(const QString& bundleIdentifier) { return keys_::bundleKey(bundleIdentifier); }

QString pathKey(const QUrl& bundleURL) { return keys_::pathKey(bundleURL); }

QString pathKey(const QString& bundlePath) { return keys_::pathKey(bundlePath); }

QString nameKey(const QString& name) { return namePrefix + name; }

std::optional<QString> key(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        return bundleKey(*bundleIdentifier);
    if (bundleURL)
        return pathKey(*bundleURL);
    return std::nullopt;
}

QStringList keys(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL)
{
    QStringList list;
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        list.append(bundleKey(*bundleIdentifier));
    if (bundleURL)
        list.append(pathKey(*bundleURL));
    return list;
}

std::optional<QString> bundleIdentifier(const QString& key) { return keys_::bundleIdentifier(key); }

std::optional<QString> path(const QString& key)
{
    if (!key.startsWith(keys_::pathPrefix))
        return std::nullopt;
    return key.mid(keys_::pathPrefix.size());
}

} // namespace quaymark::AutoQuitApplicationKey
