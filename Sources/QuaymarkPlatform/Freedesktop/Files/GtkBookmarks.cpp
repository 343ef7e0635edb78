#include "Freedesktop/Files/GtkBookmarks.hpp"

#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>
#include <QSet>
#include <QUrl>

namespace quaymark::platform::GtkBookmarks {

namespace {

std::optional<GtkBookmark> bookmarkFromLine(QByteArrayView line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#'))
        return std::nullopt;
    const qsizetype space = line.indexOf(' ');
    const QByteArrayView address = space < 0 ? line : line.first(space);
    const QByteArrayView label = space < 0 ? QByteArrayView() : line.sliced(space + 1).trimmed();
    if (!address.startsWith("file://"))
        return std::nullopt;
    const QUrl url(QString::fromUtf8(address), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return std::nullopt;
    // The path alone: a "localhost" host would otherwise become a UNC-style prefix.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(u'\0')))
        return std::nullopt;
    QString clean = QDir::cleanPath(path);
    return GtkBookmark{std::move(clean), QString::fromUtf8(label)};
}

} // namespace

QList<GtkBookmark> parse(const QByteArray& contents)
{
    QList<GtkBookmark> bookmarks;
    QSet<QString> seen;
    for (const QByteArray& line : contents.left(kMaximumFileBytes).split('\n')) {
        if (bookmarks.size() >= kMaximumBookmarks)
            break;
        std::optional<GtkBookmark> bookmark = bookmarkFromLine(line);
        if (!bookmark || seen.contains(bookmark->path))
            continue;
        seen.insert(bookmark->path);
        bookmarks.append(std::move(*bookmark));
    }
    return bookmarks;
}

QString filePath(const QString& configHome)
{
    return configHome + QStringLiteral("/gtk-3.0/bookmarks");
}

QList<GtkBookmark> read(const QString& configHome)
{
    const std::optional<QByteArray> contents = XdgUserDirectories::readSmallFile(filePath(configHome), kMaximumFileBytes);
    return contents ? parse(*contents) : QList<GtkBookmark>{};
}

} // namespace quaymark::platform::GtkBookmarks
