// libFuzzer target of the LevelDB lookup's readers (built and run by scripts/fuzz). The first input
// byte picks the reader; for the log and table lookups the next byte is the length of a key suffix
// taken from the bytes after it, the rest is the file.

#include "Services/Notes/NotionLevelDB.hpp"
#include "Storage/LevelDBReader.hpp"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Every offered value lies inside the bytes that were scanned or a block decompressed from them.
void notionFuzzCheckOffer(quint64, std::optional<QByteArrayView> value)
{
    if (value && value->size() > quaymark::NotionLevelDB::maximumSnappyOutputBytes)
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
    switch (data[0] % 5) {
    case 0: LevelDBReader::scanLog(file, match, notionFuzzCheckOffer); break;
    case 1: LevelDBReader::scanTable(file, match, notionFuzzCheckOffer); break;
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
