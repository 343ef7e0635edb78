#include "Services/Conversations/Dived/DivedThreadLocator.hpp"

#include "Support/GraphemeText.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace quaymark {

namespace {

// The prefix "rollout-2026-11-12T09-59-46-": the word, a date and time, and a dash.
constexpr qsizetype locatorNamePrefixLength = 28;

bool locatorIsUUIDText(const QString& id)
{
    if (id.size() != 36)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || u == u'-';
    });
}

// Whether the file holds the bytes, read in bounded chunks that overlap by the needle's length
// less one, so a match across two chunks is found. Never maps the file: the app may cut it short
// while it is searched.
bool locatorFileContains(const QString& path, const QByteArray& needle)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 chunk = std::max<qint64>(DivedThreadLocator::searchChunkByteCount, needle.size() * 2);
    QByteArray carried;
    while (true) {
        const QByteArray read = file.read(chunk);
        if (read.isEmpty())
            return false;
        const QByteArray window = carried + read;
        if (window.contains(needle))
            return true;
        carried = window.right(needle.size() - 1);
    }
}

struct LocatorCandidate {
    QString path;
    QDateTime modified;
};

} // namespace

std::optional<QString> DivedThreadLocator::threadID(const QString& baseName)
{
    if (!baseName.startsWith(QLatin1String("rollout-")) || baseName.size() <= locatorNamePrefixLength)
        return std::nullopt;
    const QStringList pieces = baseName.mid(locatorNamePrefixLength).split(u'_', Qt::SkipEmptyParts);
    const QString id = pieces.isEmpty() ? QString() : pieces.first();
    // Only a UUID goes into the link handed to the system.
    if (!locatorIsUUIDText(id))
        return std::nullopt;
    return id;
}

std::optional<QUrl> DivedThreadLocator::threadURL(const QString& title, int recentDays)
{
    return threadURL(title, recentDays, QDir::homePath(), QDateTime::currentDateTime());
}

std::optional<QUrl> DivedThreadLocator::threadURL(const QString& title, int recentDays, const QString& home, const QDateTime& now)
{
    const QString trimmed = title.trimmed();
    if (graphemeCount(trimmed) < 4)
        return std::nullopt;
    const QByteArray needle = trimmed.toUtf8();
    const QDir sessions(QDir(home).filePath(QStringLiteral(".dived/sessions")));
    const QDate today = now.toLocalTime().date();

    std::vector<LocatorCandidate> candidates;
    for (int d = 0; d < recentDays; ++d) {
        const QDate day = today.addDays(-d);
        if (!day.isValid())
            continue;
        const QString relative = QString::asprintf("%04d/%02d/%02d", day.year(), day.month(), day.day());
        const QDir folder(sessions.filePath(relative));
        const QFileInfoList entries =
            folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            if (entry.suffix() != QLatin1String("jsonl") || !entry.isFile())
                continue;
            // A date that cannot be read counts as the distant past.
            const QDateTime modified = entry.lastModified().toUTC();
            candidates.push_back({entry.filePath(), modified.isValid() ? modified : QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LocatorCandidate& a, const LocatorCandidate& b) { return a.modified > b.modified; });

    for (const LocatorCandidate& candidate : candidates) {
        if (!locatorFileContains(candidate.path, needle))
            continue;
        const std::optional<QString> id = threadID(QFileInfo(candidate.path).completeBaseName());
        if (!id)
            continue;
        const QUrl url(QStringLiteral("dived://threads/") + *id, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

} // namespace quaymark
