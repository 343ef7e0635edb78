#pragma once

#include <QByteArray>
#include <QFile>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace quaymark {

// File paths as the kernel has them, bytes, carried in a QString without loss. Well-formed UTF-8
// decodes as itself; each byte of anything else becomes the lone surrogate U+DC00 + byte, which no
// UTF-8 text decodes to, so two different paths never give the same text and toNative() gives the
// bytes back. QFile::encodeName and decodeName are not lossless: use these for every path that is
// acted on. QUrl::fromLocalFile and toLocalFile keep such a text as it is.
namespace NativePath {

// The text of a path's bytes.
QString fromNative(QByteArrayView bytes);
// The bytes of a path's text (a lone surrogate that is no escape is encoded as
// QString::toUtf8 encodes it).
QByteArray toNative(QStringView path);

// True when the path's bytes are not all UTF-8 (its text holds escaped bytes).
bool hasUndecodableBytes(QStringView path);
// The path for people: each escaped byte shown as U+FFFD. Never act on it.
QString decodedForDisplay(QStringView path);

// A file URL as other programs read it (drag payloads, clipboard, thumbnails, D-Bus): the path's
// bytes percent-encoded. A URL that is not a local file is returned as it is.
QUrl externalFileUrl(const QUrl& url);
// "file://" and the path's bytes percent-encoded.
QByteArray externalFileUri(const QString& path);
// The URL another program gave, as this program keeps file URLs (QUrl::fromLocalFile of the
// path's text); a URL that is not a local file is returned as it is.
QUrl fileUrlFromExternal(const QUrl& url);

// QUrl::fromLocalFile of an absolute path ("/..."; any other text is handed to it as it is),
// without its escaping pass when the path holds no '%': a listing makes one for every item.
QUrl localFileUrl(const QString& path);

// Opens the file at the path's bytes for reading, without waiting on a pipe; false when it cannot.
// QFile(path) would open another file for a path that is not all UTF-8.
bool openForReading(QFile& file, const QString& path);

} // namespace NativePath

} // namespace quaymark
