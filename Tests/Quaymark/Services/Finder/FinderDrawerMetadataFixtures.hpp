#pragma once

#include "Platform/Media/MediaInfoReader.hpp"
#include "Platform/System/Spotlight.hpp"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <atomic>
#include <functional>

namespace quaymark::finderdrawermetadatatests {

inline bool writeMetadataFixture(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A PDF of the given objects (numbered from 1) with a classic cross-reference table; the trailer
// gets /Size, /Root 1 0 R and `trailerExtra`.
inline QByteArray pdfDocument(const QList<QByteArray>& objects, const QByteArray& trailerExtra)
{
    QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailerExtra
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One second of silence: 8 kHz, 16-bit, mono PCM (128 kbit/s).
inline QByteArray silentWave(int seconds = 1)
{
    const quint32 rate = 8000;
    const quint32 dataSize = rate * 2 * quint32(seconds);
    QByteArray wave;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wave.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wave.append(b, 2); };
    wave += "RIFF";
    u32(36 + dataSize);
    wave += "WAVEfmt ";
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2);        // block align
    u16(16);       // bits per sample
    wave += "data";
    u32(dataSize);
    wave += QByteArray(qsizetype(dataSize), '\0');
    return wave;
}

// A search index whose answers the test writes; counts the items asked for.
class FakeSpotlight final : public platform::Spotlight {
public:
    std::optional<QVariantMap> item(const QString& path) const override
    {
        ++calls;
        return answer ? answer(path) : std::nullopt;
    }
    std::function<std::optional<QVariantMap>(const QString&)> answer;
    mutable std::atomic<int> calls{0};
};

class FakeMediaReader final : public platform::MediaInfoReader {
public:
    std::expected<platform::MediaInfo, QString> read(const QString&) const override
    {
        ++calls;
        return result;
    }
    std::expected<platform::MediaInfo, QString> result;
    mutable std::atomic<int> calls{0};
};

} // namespace quaymark::finderdrawermetadatatests
