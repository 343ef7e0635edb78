#include "Services/Finder/FinderDrawerOpenWithApp.hpp"

#include "Services/Browsers/BrowserDefaultAppService.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace quaymark {

QString FinderDrawerOpenWithApp::resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool FinderDrawerOpenWithApp::sameIdentifier(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

QString FinderDrawerOpenWithApp::appName(const platform::AppBindings& bindings, const QUrl& appURL)
{
    const QString path = appURL.toLocalFile();
    if (const auto metadata = bindings.application(path)) {
        if (metadata->displayName && !metadata->displayName->isEmpty())
            return *metadata->displayName;
        if (metadata->bundleName && !metadata->bundleName->isEmpty())
            return *metadata->bundleName;
    }
    QString name = QFileInfo(path).fileName();
    for (const QString& suffix : {QStringLiteral(".desktop"), QStringLiteral(".app")}) {
        if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size()) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

QList<FinderDrawerOpenWithApp> FinderDrawerOpenWithApp::apps(const platform::AppBindings& bindings, const QUrl& fileURL,
                                                             const std::optional<QString>& ownIdentifier)
{
    QList<FinderDrawerOpenWithApp> found;
    QSet<QString> seen;
    for (const QString& listed : bindings.applicationsForFile(fileURL.toLocalFile())) {
        const QString path = resolvedPath(listed);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        const auto metadata = bindings.application(path);
        if (sameIdentifier(metadata ? metadata->bundleIdentifier : std::nullopt, ownIdentifier))
            continue;
        const QUrl url = QUrl::fromLocalFile(path);
        found.append({appName(bindings, url), url});
    }
    std::stable_sort(found.begin(), found.end(), [](const FinderDrawerOpenWithApp& a, const FinderDrawerOpenWithApp& b) {
        return BrowserDefaultAppService::compareNamesNaturally(a.name, b.name) < 0;
    });
    return found;
}

} // namespace quaymark
