#include "Files/FileClipboardFormats.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QMimeData>
#include <QStringList>

namespace quaymark::platform {

namespace {

// An absolute local file URL without dot segments, or none.
std::optional<QUrl> clipboardFileURL(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return std::nullopt;
    const QUrl url = QUrl::fromEncoded(trimmed, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    // A file of another machine is no file here.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return std::nullopt;
    // The path itself: "file://localhost/x" names "/x" here, not a share "//localhost/x". Its
    // bytes are what was percent-encoded, UTF-8 or not.
    const QString path = NativePath::fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(u'\0')))
        return std::nullopt;
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

QList<QUrl> clipboardURLsOfLines(const QList<QByteArray>& lines)
{
    QList<QUrl> urls;
    for (const QByteArray& line : lines) {
        if (urls.size() >= FileClipboardFormats::maximumURLs)
            break;
        if (const auto url = clipboardFileURL(line))
            urls.append(*url);
    }
    return urls;
}

QList<QByteArray> clipboardLines(const QByteArray& bytes)
{
    // Lines end in CR LF by the format, in LF alone as many programs write them.
    return bytes.left(FileClipboardFormats::maximumBytes).split('\n');
}

} // namespace

QList<QUrl> FileClipboardFormats::parseUriList(const QByteArray& bytes)
{
    return clipboardURLsOfLines(clipboardLines(bytes));
}

std::optional<FileClipboardFormats::CopiedFiles> FileClipboardFormats::parseGnomeCopiedFiles(const QByteArray& bytes)
{
    QList<QByteArray> lines = clipboardLines(bytes);
    const QByteArray operation = lines.isEmpty() ? QByteArray() : lines.takeFirst().trimmed();
    if (operation != "copy" && operation != "cut")
        return std::nullopt;
    return CopiedFiles{operation == "cut", clipboardURLsOfLines(lines)};
}

QByteArray FileClipboardFormats::uriList(const QList<QUrl>& urls)
{
    QByteArray text;
    for (const QUrl& url : urls)
        text += NativePath::externalFileUrl(url).toEncoded() + "\r\n";
    return text;
}

QByteArray FileClipboardFormats::gnomeCopiedFiles(const QList<QUrl>& urls, bool isCut)
{
    QByteArray text = isCut ? "cut" : "copy";
    for (const QUrl& url : urls)
        text += '\n' + NativePath::externalFileUrl(url).toEncoded();
    return text;
}

QList<QUrl> FileClipboardFormats::fileURLs(const QMimeData* data)
{
    if (!data)
        return {};
    if (data->hasFormat(QLatin1String(gnomeCopiedFilesType))) {
        if (const auto copied = parseGnomeCopiedFiles(data->data(QLatin1String(gnomeCopiedFilesType))))
            return copied->urls;
    }
    if (data->hasFormat(QLatin1String(uriListType)))
        return parseUriList(data->data(QLatin1String(uriListType)));
    return {};
}

QMimeData* FileClipboardFormats::mimeData(const QList<QUrl>& urls, bool isCut)
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(uriListType), uriList(urls));
    data->setData(QLatin1String(gnomeCopiedFilesType), gnomeCopiedFiles(urls, isCut));
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.isLocalFile() ? NativePath::decodedForDisplay(url.toLocalFile()) : url.toString());
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

} // namespace quaymark::platform
