#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"

#include "Models/StandardizedPath.hpp"


namespace quaymark {

bool ApplicationDrawerOwnerAppPolicy::isApplicationBundlePath(const QString& path)
{
    // Plain text work: this runs for every running process on each refresh.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView suffix = name.mid(dot + 1);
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
    std::optional<qsizetype> outermost; // the length of the outermost bundle folder's path
    for (qsizetype end = path.lastIndexOf(QLatin1Char('/')); end > 0; end = path.lastIndexOf(QLatin1Char('/'), end - 1)) {
        if (isApplicationBundlePath(path.first(end)))
            outermost = end;
    }
    if (!outermost)
        return std::nullopt;
    return QUrl::fromLocalFile(path.first(*outermost));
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
