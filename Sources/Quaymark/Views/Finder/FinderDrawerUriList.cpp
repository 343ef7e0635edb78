#include "Views/Finder/FinderDrawerUriList.hpp"

namespace quaymark::FinderDrawerUriList {

QList<QUrl> parseUriList(const QByteArray& data)
{
    QList<QUrl> urls;
    qsizetype start = 0;
    while (start < data.size() && urls.size() < kMaximumURLs) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArray line = data.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        // Another machine's file is none of ours; a query or fragment names no other file.
        if (!url.isValid() || !url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            continue;
        // One absolute path: no NUL, not the "//host" form of another machine.
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.startsWith(u'/') && !path.startsWith(QLatin1String("//")) && !path.contains(QChar(0)))
            urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

QByteArray uriList(const QList<QUrl>& urls)
{
    QByteArray data;
    for (const QUrl& url : urls)
        data += url.toEncoded() + "\r\n";
    return data;
}

} // namespace quaymark::FinderDrawerUriList
