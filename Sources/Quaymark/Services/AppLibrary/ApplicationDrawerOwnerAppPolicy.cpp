#include "Services/AppLibrary/ApplicationDrawerOwnerAppPolicy.hpp"

#include "Models/StandardizedPath.hpp"

#include <QFileInfo>

namespace quaymark {

bool ApplicationDrawerOwnerAppPolicy::isApplicationBundlePath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

QString ApplicationDrawerOwnerAppPolicy::withoutBundleExtension(const QString& name)
{
    for (const QLatin1String extension : {QLatin1String(".app"), QLatin1String(".desktop")})
        if (name.endsWith(extension))
            return name.chopped(extension.size());
    return name;
}

std::optional<QUrl> ApplicationDrawerOwnerAppPolicy::containingApplicationURL(const QUrl& url)
{
    const QString path = standardizedPath(url);
    QString folder = QFileInfo(path).path();
    std::optional<QString> outermost;
    while (!folder.isEmpty() && folder != QLatin1String("/") && folder != QLatin1String(".")) {
        if (isApplicationBundlePath(folder))
            outermost = folder;
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    if (!outermost || standardizedPath(*outermost) == path)
        return std::nullopt;
    return QUrl::fromLocalFile(standardizedPath(*outermost));
}

std::optional<QUrl> ApplicationDrawerOwnerAppPolicy::ownerApplicationURL(const QUrl& bundleURL,
                                                                         const std::optional<QUrl>& parentApplicationURL,
                                                                         const RegisteredApplications& registeredApplications)
{
    if (auto container = containingApplicationURL(bundleURL))
        return container;
    const QString path = standardizedPath(bundleURL);
    if (parentApplicationURL) {
        const QString parent = standardizedPath(*parentApplicationURL);
        if (parent != path && isApplicationBundlePath(parent))
            return QUrl::fromLocalFile(parent);
    }
    if (const auto host = updaterHostBundleIdentifier(bundleURL); host && registeredApplications) {
        for (const QUrl& candidate : registeredApplications(*host)) {
            const QString candidatePath = standardizedPath(candidate);
            if (candidatePath != path && isApplicationBundlePath(candidatePath))
                return QUrl::fromLocalFile(candidatePath);
        }
    }
    return std::nullopt;
}

std::optional<QString> ApplicationDrawerOwnerAppPolicy::updaterHostBundleIdentifier(const QUrl& bundleURL)
{
    const QStringList components = standardizedPath(bundleURL).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype at = components.lastIndexOf(updateFrameworkBundleIdentifier);
    if (at <= 0)
        return std::nullopt;
    const QString host = components.at(at - 1).trimmed();
    if (!host.contains(QLatin1Char('.')))
        return std::nullopt;
    return host;
}

} // namespace quaymark
