// libFuzzer target of the LevelDB lookup's readers (built and run by scripts/fuzz). The first input
// byte picks the reader (or a log fed in pieces, checked against the whole); for the log and table
// lookups the next byte is the length of a key suffix taken from the bytes after it (its low four
// bits; the high four give a table's read window), the rest is the file. A table is also read
// through a window and checked against the whole.

#include "Services/Notes/NotionLevelDB.hpp"
#include "Storage/LevelDBReader.hpp"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Every offered value lies inside the bytes that were scanned or a block decompressed from them.
void notionFuzzCheckOffer(quint64, std::optional<QByteArrayView> value)
{
    if (value && value->size() > quaymark::NotionLevelDB::maximumSnappyOutputBytes)
        __builtin_trap();
}

// A log fed one block at a time offers what the whole file offers.
void notionFuzzLogInPieces(QByteArrayView file, const quaymark::LevelDBKeyMatch& match)
{
    using namespace quaymark;
    QList<std::pair<quint64, std::optional<QByteArray>>> whole;
    QList<std::pair<quint64, std::optional<QByteArray>>> pieces;
    const auto into = [](auto& list) {
        return [&list](quint64 sequence, std::optional<QByteArrayView> value) {
            list.append({sequence, value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt});
        };
    };
    const LevelDBReader::Offer toWhole = into(whole);
    const LevelDBReader::Offer toPieces = into(pieces);
    LevelDBReader::scanLog(file, match, toWhole);
    LevelDBReader::LogScan scan(match, toPieces, LevelDBFormatRules::strict());
    for (qsizetype at = 0; at < file.size(); at += LevelDBReader::logBlockBytes) {
        if (!scan.feed(file.sliced(at, std::min(LevelDBReader::logBlockBytes, file.size() - at))))
            break;
    }
    if (whole != pieces)
        __builtin_trap();
}

// A table read in ranges through a window offers what the whole file offers.
void notionFuzzTableInWindows(QByteArrayView file, const quaymark::LevelDBKeyMatch& match, qint64 windowBytes)
{
    using namespace quaymark;
    QList<std::pair<quint64, std::optional<QByteArray>>> whole;
    QList<std::pair<quint64, std::optional<QByteArray>>> windowed;
    const auto into = [](auto& list) {
        return [&list](quint64 sequence, std::optional<QByteArrayView> value) {
            notionFuzzCheckOffer(sequence, value);
            list.append({sequence, value ? std::optional<QByteArray>(value->toByteArray()) : std::nullopt});
        };
    };
    const LevelDBReader::Offer toWhole = into(whole);
    const LevelDBReader::Offer toWindowed = into(windowed);
    LevelDBReader::scanTable(file, match, toWhole);
    LevelDBReader::TableWindow window(file.size(), [file](qint64 from, char* to, qint64 count) {
        if (from < 0 || count < 0 || from > file.size() || count > file.size() - from)
            __builtin_trap(); // a range outside the file was asked for
        std::memcpy(to, file.data() + from, static_cast<size_t>(count));
        return true;
    }, windowBytes);
    LevelDBReader::scanTable(
        static_cast<quint64>(file.size()), [&window](quint64 offset, quint64 size) { return window.read(offset, size); },
        match, toWindowed);
    if (whole != windowed || window.failed())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    if (size < 2)
        return 0;
    const QByteArrayView all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype suffixLength = std::min<qsizetype>(static_cast<quint8>(all[1]) % 16, all.size() - 2);
    const LevelDBKeyMatch match{LevelDBKeyMatch::Kind::suffix, all.sliced(2, suffixLength).toByteArray()};
    const QByteArrayView file = all.sliced(2 + suffixLength);
    const QByteArrayView input = all.sliced(1);
    switch (data[0] % 6) {
    case 0: LevelDBReader::scanLog(file, match, notionFuzzCheckOffer); break;
    case 5: notionFuzzLogInPieces(file, match); break;
    case 1: notionFuzzTableInWindows(file, match, qint64(8) << ((static_cast<quint8>(all[1]) >> 4) & 7)); break;
    case 2: LevelDBReader::scanBatch(file, match, notionFuzzCheckOffer); break;
    case 3: LevelDBReader::entries(input); break;
    default:
        if (const auto output = LevelDBReader::snappy(input)) {
            LevelDBReader::ByteReader header(input, 9);
            if (header.varint() != static_cast<quint64>(output->size())
                || output->size() > NotionLevelDB::maximumSnappyOutputBytes)
                __builtin_trap();
        }
        break;
    }
    return 0;
}
