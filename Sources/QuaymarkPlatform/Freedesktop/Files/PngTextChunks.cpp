#include "Freedesktop/Files/PngTextChunks.hpp"

#include <zlib.h>

namespace quaymark::platform::PngTextChunks {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kPngSignatureLength = 8;
// Length, type and CRC around each chunk's data.
constexpr qsizetype kChunkFrameBytes = 12;
// Keywords are 1 to 79 bytes.
constexpr qsizetype kMaximumKeywordBytes = 79;

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) | (quint32(quint8(bytes[at + 2])) << 8)
           | quint32(quint8(bytes[at + 3]));
}

// The keyword before the first NUL of `data`, or none when it is missing or malformed.
std::optional<QByteArrayView> keywordOf(QByteArrayView data, qsizetype& end)
{
    end = data.indexOf('\0');
    if (end <= 0 || end > kMaximumKeywordBytes)
        return std::nullopt;
    return data.first(end);
}

// A zlib stream inflated to at most kMaximumTextBytes; none when it is malformed or longer.
std::optional<QByteArray> inflated(QByteArrayView compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out(kMaximumTextBytes + 1, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const qsizetype produced = qsizetype(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced > kMaximumTextBytes)
        return std::nullopt;
    out.truncate(produced);
    return out;
}

std::optional<std::pair<QString, QString>> textEntry(QByteArrayView data)
{
    qsizetype end = 0;
    const auto keyword = keywordOf(data, end);
    if (!keyword)
        return std::nullopt;
    const QByteArrayView text = data.sliced(end + 1);
    if (text.size() > kMaximumTextBytes)
        return std::nullopt;
    return std::pair{QString::fromLatin1(*keyword), QString::fromLatin1(text)};
}

// zTXt: keyword NUL, method 0, zlib stream of Latin-1 text.
std::optional<std::pair<QString, QString>> compressedEntry(QByteArrayView data)
{
    qsizetype end = 0;
    const auto keyword = keywordOf(data, end);
    if (!keyword || data.size() < end + 2 || data[end + 1] != 0)
        return std::nullopt;
    const auto text = inflated(data.sliced(end + 2));
    if (!text)
        return std::nullopt;
    return std::pair{QString::fromLatin1(*keyword), QString::fromLatin1(*text)};
}

// iTXt: keyword NUL, compression flag, method, language tag NUL, translated keyword NUL, text.
std::optional<std::pair<QString, QString>> internationalEntry(QByteArrayView data)
{
    qsizetype end = 0;
    const auto keyword = keywordOf(data, end);
    if (!keyword || data.size() < end + 3)
        return std::nullopt;
    const char compressed = data[end + 1];
    if (compressed != 0 && (compressed != 1 || data[end + 2] != 0))
        return std::nullopt;
    QByteArrayView rest = data.sliced(end + 3);
    const qsizetype languageEnd = rest.indexOf('\0');
    if (languageEnd < 0)
        return std::nullopt;
    rest = rest.sliced(languageEnd + 1);
    const qsizetype translatedEnd = rest.indexOf('\0');
    if (translatedEnd < 0)
        return std::nullopt;
    const QByteArrayView text = rest.sliced(translatedEnd + 1);
    if (compressed) {
        const auto expanded = inflated(text);
        if (!expanded)
            return std::nullopt;
        return std::pair{QString::fromLatin1(*keyword), QString::fromUtf8(*expanded)};
    }
    if (text.size() > kMaximumTextBytes)
        return std::nullopt;
    return std::pair{QString::fromLatin1(*keyword), QString::fromUtf8(text)};
}

} // namespace

std::optional<QHash<QString, QString>> read(QByteArrayView png)
{
    if (png.size() < kPngSignatureLength || png.first(kPngSignatureLength) != QByteArrayView(kPngSignature, kPngSignatureLength))
        return std::nullopt;
    QHash<QString, QString> entries;
    qsizetype at = kPngSignatureLength;
    for (int chunk = 0; chunk < kMaximumChunks; ++chunk) {
        if (png.size() - at < kChunkFrameBytes)
            return std::nullopt;
        const quint32 length = bigEndian32(png, at);
        if (length > quint32(png.size() - at - kChunkFrameBytes))
            return std::nullopt;
        const QByteArrayView type = png.sliced(at + 4, 4);
        const QByteArrayView data = png.sliced(at + 8, qsizetype(length));
        std::optional<std::pair<QString, QString>> entry;
        if (type == "tEXt")
            entry = textEntry(data);
        else if (type == "zTXt")
            entry = compressedEntry(data);
        else if (type == "iTXt")
            entry = internationalEntry(data);
        else if (type == "IEND")
            return entries;
        if (entry && entries.size() < kMaximumEntries && !entries.contains(entry->first))
            entries.insert(entry->first, entry->second);
        at += kChunkFrameBytes + qsizetype(length);
    }
    return std::nullopt;
}

} // namespace quaymark::platform::PngTextChunks
