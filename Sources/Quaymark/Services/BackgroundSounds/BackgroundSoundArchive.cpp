#include "Services/BackgroundSounds/BackgroundSoundArchive.hpp"

#include <QStringDecoder>
#include <QtEndian>

namespace quaymark::BackgroundSoundArchive {

namespace {

constexpr char kSoundArchiveMagic[4] = {'Q', 'M', 'B', 'S'};
constexpr quint8 kSoundArchiveVersion = 1;
constexpr qsizetype kSoundArchiveHeaderBytes = 4 + 1 + 4;

bool soundArchiveTextAllowed(const QByteArray& utf8, int maximumBytes, bool isPath)
{
    if (utf8.isEmpty() || utf8.size() > maximumBytes || utf8.contains('\0'))
        return false;
    return !isPath || utf8.startsWith('/');
}

// A length-prefixed UTF-8 text at `offset`, which moves past it.
std::optional<QString> soundArchiveText(const QByteArray& data, qsizetype& offset, int maximumBytes, bool isPath)
{
    if (data.size() - offset < 2)
        return std::nullopt;
    const quint16 length = qFromBigEndian<quint16>(data.constData() + offset);
    offset += 2;
    if (data.size() - offset < length)
        return std::nullopt;
    const QByteArray utf8 = data.mid(offset, length);
    offset += length;
    if (!soundArchiveTextAllowed(utf8, maximumBytes, isPath))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void appendSoundArchiveText(QByteArray& out, const QByteArray& utf8)
{
    char length[2];
    qToBigEndian<quint16>(quint16(utf8.size()), length);
    out.append(length, 2);
    out.append(utf8);
}

} // namespace

std::optional<QByteArray> encode(const BackgroundSoundRecord& record)
{
    const QByteArray name = record.name.toUtf8();
    const QByteArray path = record.assetDataPath.toUtf8();
    if (!soundArchiveTextAllowed(name, maximumNameBytes, false) || !soundArchiveTextAllowed(path, maximumPathBytes, true))
        return std::nullopt;
    // A text that does not survive UTF-8 (an unpaired surrogate) is refused rather than changed.
    if (QString::fromUtf8(name) != record.name || QString::fromUtf8(path) != record.assetDataPath)
        return std::nullopt;
    QByteArray out(kSoundArchiveMagic, 4);
    out.append(char(kSoundArchiveVersion));
    char group[4];
    qToBigEndian<quint32>(record.soundGroup, group);
    out.append(group, 4);
    appendSoundArchiveText(out, name);
    appendSoundArchiveText(out, path);
    return out;
}

std::optional<BackgroundSoundRecord> decode(const QByteArray& data)
{
    if (data.size() < kSoundArchiveHeaderBytes || !data.startsWith(QByteArray(kSoundArchiveMagic, 4))
        || quint8(data.at(4)) != kSoundArchiveVersion)
        return std::nullopt;
    BackgroundSoundRecord record;
    record.soundGroup = qFromBigEndian<quint32>(data.constData() + 5);
    qsizetype offset = kSoundArchiveHeaderBytes;
    const std::optional<QString> name = soundArchiveText(data, offset, maximumNameBytes, false);
    if (!name)
        return std::nullopt;
    const std::optional<QString> path = soundArchiveText(data, offset, maximumPathBytes, true);
    if (!path || offset != data.size())
        return std::nullopt;
    record.name = *name;
    record.assetDataPath = *path;
    return record;
}

} // namespace quaymark::BackgroundSoundArchive
