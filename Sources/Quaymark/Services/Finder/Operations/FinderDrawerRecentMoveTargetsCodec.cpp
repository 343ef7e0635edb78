// The text form of the recent move targets, apart from their store so that it builds alone.
#include "Services/Finder/Operations/FinderDrawerRecentMoveTargets.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace quaymark {

namespace {

QString recentMoveTargetPath(const QUrl& url)
{
    return QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

} // namespace

QList<QUrl> FinderDrawerRecentMoveTargets::remembered(const QList<QUrl>& targets, const QUrl& folder)
{
    const QString path = recentMoveTargetPath(folder);
    QList<QUrl> result{QUrl::fromLocalFile(path)};
    for (const QUrl& target : targets) {
        if (result.size() >= kMaximumTargets)
            break;
        if (recentMoveTargetPath(target) != path)
            result.append(target);
    }
    return result;
}

QList<QUrl> FinderDrawerRecentMoveTargets::decode(const QString& text)
{
    if (text.size() > kMaximumTextBytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QList<QUrl> targets;
    QStringList seen;
    for (const QJsonValue& value : document.array()) {
        const QString given = value.isString() ? value.toString() : QString();
        if (given.contains(QChar(u'\0')))
            continue;
        const QString path = QDir::cleanPath(given);
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || seen.contains(path))
            continue;
        seen.append(path);
        targets.append(QUrl::fromLocalFile(path));
        if (targets.size() >= kMaximumTargets)
            break;
    }
    return targets;
}

QString FinderDrawerRecentMoveTargets::encode(const QList<QUrl>& targets)
{
    QJsonArray paths;
    QStringList seen;
    for (const QUrl& target : targets) {
        const QString path = recentMoveTargetPath(target);
        if (!seen.contains(path)) {
            seen.append(path);
            paths.append(path);
        }
        if (paths.size() >= kMaximumTargets)
            break;
    }
    return QString::fromUtf8(QJsonDocument(paths).toJson(QJsonDocument::Compact));
}

} // namespace quaymark
