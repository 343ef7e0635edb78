#include "Models/Notes/NotionSidebarModels.hpp"

#include "Models/Apps/RunningAppInfo.hpp"
#include "Foundation/NativePath.hpp"

#include <QTextBoundaryFinder>
#include <QUrlQuery>

namespace quaymark {

namespace {

bool holdsNonAscii(const QString& text)
{
    for (const char32_t scalar : text.toUcs4())
        if (scalar > 127)
            return true;
    return false;
}

} // namespace

std::optional<NotionSidebarIcon> NotionSidebarIcon::parse(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString& raw = *text;
    if ((raw.startsWith(QLatin1String("/icons/")) || raw.startsWith(QLatin1String("/images/")))
        && !raw.contains(QLatin1String(".."))) {
        QUrl origin;
        origin.setScheme(QStringLiteral("https"));
        origin.setHost(QString::fromLatin1(notionWebHost));
        const QUrl resolved = origin.resolved(QUrl(raw, QUrl::StrictMode));
        if (resolved.isValid() && resolved.scheme() == QLatin1String("https") && !resolved.host().isEmpty())
            return makeImage(resolved);
    }
    const QUrl url(raw, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        if (url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userName().isEmpty()
            && url.password().isEmpty())
            return makeImage(url);
        return std::nullopt;
    }
    if (NotesText::characterCount(raw) <= 4 && holdsNonAscii(raw))
        return makeEmoji(raw);
    return std::nullopt;
}

bool NotionSidebarIcon::operator==(const NotionSidebarIcon& other) const
{
    if (kind != other.kind)
        return false;
    return kind == Kind::Emoji ? emoji == other.emoji : image == other.image;
}

QString NotionSidebarEntry::rowID() const
{
    QStringList parts;
    parts.reserve(ancestors.size() + 1);
    for (const QUuid& ancestor : ancestors)
        parts.append(ancestor.toString(QUuid::WithoutBraces).toUpper());
    parts.append(id.toString(QUuid::WithoutBraces).toUpper());
    return parts.join(QLatin1Char('/'));
}

QUrl NotionSidebarEntry::url() const
{
    QUrl url;
    if (filePath) {
        url.setScheme(QStringLiteral("obsidian"));
        url.setHost(QStringLiteral("open"));
        QUrlQuery query;
        // The path's bytes fully encoded, so that "&", "+", "#" and "%" in a path survive as themselves.
        query.addQueryItem(QStringLiteral("path"), QString::fromLatin1(NativePath::toNative(*filePath).toPercentEncoding("/")));
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
        return url;
    }
    url.setScheme(QStringLiteral("notion"));
    url.setHost(QString::fromLatin1(notionWebHost));
    url.setPath(QLatin1Char('/') + id.toString(QUuid::Id128));
    return url;
}

std::optional<QString> NotionSidebarEntry::folderName() const
{
    if (!filePath)
        return parentTitle;
    const qsizetype slash = filePath->lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const QString parent = filePath->left(slash);
    if (parent == source.spaceID || parent.isEmpty())
        return std::nullopt;
    return parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
}

QString rawValue(NotionSidebarGroupKind kind)
{
    switch (kind) {
    case NotionSidebarGroupKind::Recents:
        return QStringLiteral("recents");
    case NotionSidebarGroupKind::Favorites:
        return QStringLiteral("favorites");
    case NotionSidebarGroupKind::PrivatePages:
        return QStringLiteral("privatePages");
    case NotionSidebarGroupKind::Files:
        return QStringLiteral("files");
    }
    return {};
}

qsizetype NotesText::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString NotesText::firstCharacters(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
        ++count;
    }
    return text.left(end);
}

bool NotionSidebarFeature::allows(const RunningAppInfo& app)
{
    if (!app.isRunning || !app.bundleIdentifier)
        return false;
    return *app.bundleIdentifier == QLatin1String(notionBundleIdentifier) || isObsidian(*app.bundleIdentifier);
}

bool NotionSidebarFeature::isObsidian(const QString& bundleIdentifier)
{
    return bundleIdentifier == QLatin1String(obsidianBundleIdentifier) || bundleIdentifier == QLatin1String("obsidian")
        || bundleIdentifier == QLatin1String("md.obsidian.Obsidian") || bundleIdentifier == QLatin1String("obsidian_obsidian");
}

} // namespace quaymark
