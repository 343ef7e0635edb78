#include "Foundation/NativePath.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace quaymark::NativePath {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }

bool isContinuation(uchar byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` and its code point; 0 when it is not one.
int wellFormedSequence(const uchar* bytes, qsizetype size, qsizetype at, char32_t& codePoint)
{
    const uchar lead = bytes[at];
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (size - at < length)
        return 0;
    const uchar second = bytes[at + 1];
    if (second < low || second > high)
        return 0;
    char32_t value = lead & (0xFF >> (length + 1));
    value = (value << 6) | (second & 0x3F);
    for (int i = 2; i < length; ++i) {
        const uchar next = bytes[at + i];
        if (!isContinuation(next))
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    codePoint = value;
    return length;
}

} // namespace

QString fromNative(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype ascii = 0;
    while (ascii < size && data[ascii] < 0x80)
        ++ascii;
    if (ascii == size)
        return QString::fromLatin1(bytes);
    QString text;
    text.reserve(size);
    text.append(QLatin1StringView(bytes.first(ascii)));
    for (qsizetype at = ascii; at < size;) {
        if (data[at] < 0x80) {
            text.append(QChar(char16_t(data[at])));
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const int length = wellFormedSequence(data, size, at, codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + data[at])));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        at += length;
    }
    return text;
}

QByteArray toNative(QStringView path)
{
    if (!hasUndecodableBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes.append(path.sliced(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // A pair of surrogates is one code point, never an escape.
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscape(c)) {
            flush(i);
            bytes.append(char(c.unicode() - kEscapeBase));
            runStart = i + 1;
        }
    }
    flush(path.size());
    return bytes;
}

bool hasUndecodableBytes(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscape(c))
            return true;
    }
    return false;
}

QString decodedForDisplay(QStringView path)
{
    if (!hasUndecodableBytes(path))
        return path.toString();
    QString text = path.toString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscape(text[i]))
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QByteArray externalFileUri(const QString& path)
{
    return QByteArrayLiteral("file://") + toNative(path).toPercentEncoding("/");
}

QUrl externalFileUrl(const QUrl& url)
{
    if (!url.isLocalFile() || !hasUndecodableBytes(url.path()))
        return url;
    QUrl external = url;
    external.setPath(QString::fromLatin1(toNative(url.path()).toPercentEncoding("/")), QUrl::StrictMode);
    return external;
}

QUrl fileUrlFromExternal(const QUrl& url)
{
    if (!url.isLocalFile())
        return url;
    QUrl internal = url;
    internal.setPath(fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())), QUrl::DecodedMode);
    return internal;
}

QUrl localFileUrl(const QString& path)
{
    // Past a leading "//" (a host to QUrl::fromLocalFile) an absolute path is the scheme and the
    // path given in decoded form, which for a text without '%' reads as it is.
    if (!path.startsWith(u'/') || path.startsWith(QLatin1String("//")) || path.contains(u'%'))
        return QUrl::fromLocalFile(path);
    // One per thread: copies of one URL on many threads would all count on one shared counter.
    thread_local const QUrl fileScheme = [] {
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        return url;
    }();
    QUrl url = fileScheme;
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

bool openForReading(QFile& file, const QString& path)
{
    const int fd = ::open(toNative(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace quaymark::NativePath
