#include "Models/Apps/RunningAppInfo.hpp"

#include "Models/StandardizedPath.hpp"

namespace quaymark {

QString makeAppID(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL, qint32 pid)
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        return QStringLiteral("bundle:") + *bundleIdentifier;
    if (bundleURL)
        return QStringLiteral("path:") + standardizedPath(*bundleURL);
    return QStringLiteral("pid:") + QString::number(pid);
}

} // namespace quaymark
