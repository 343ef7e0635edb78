// libFuzzer target of the Local Storage parsers (built and run by scripts/fuzz).
// The first input byte picks the parser, the rest is its input. Built with
// QUAYMARK_FUZZ_WRITE_SEEDS it is instead a program that writes a seed corpus of real logs,
// tables and Snappy streams into the folder named by its argument.

#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray& fuzzTargetKey()
{
    static const QByteArray key = quaymark::ChromiumLocalStorageReader::targetKey(QStringLiteral("https://fuzz.example"),
                                                                                  QStringLiteral("k"));
    return key;
}

} // namespace

#ifndef QUAYMARK_FUZZ_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Reader = quaymark::ChromiumLocalStorageReader;
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 6) {
    case 0: Reader::logEntries(input, fuzzTargetKey()); break;
    case 1: Reader::tableEntries(input, fuzzTargetKey()); break;
    case 2: Reader::batchEntries(input, fuzzTargetKey()); break;
    case 3: Reader::blockEntries(input); break;
    case 4:
        if (const auto output = Reader::snappyDecompress(input)) {
            Reader::ByteReader header(input);
            if (header.varint() != static_cast<quint64>(output->size()))
                __builtin_trap();
        }
        break;
    default: Reader::decodeValue(input); break;
    }
    return 0;
}

#else

#include "Support/LevelDBTestWriter.hpp"

#include <QDir>
#include <QFile>

int main(int argc, char** argv)
{
    namespace ldb = quaymark::leveldbtest;
    if (argc < 2)
        return 2;
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(corpus.path());
    const auto write = [&](const char* name, char selector, const QByteArray& bytes) {
        QFile file(corpus.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(1, selector) + bytes);
    };
    ldb::LogWriter log;
    for (int i = 0; i < 6; ++i)
        log.addRecord(ldb::writeBatch(static_cast<quint64>(i), {{fuzzTargetKey(), ldb::latin1Value(QString(900 * i, QChar('v')))},
                                                               {"_other", std::nullopt}}));
    write("log", 0, log.bytes());
    write("batch", 2, ldb::writeBatch(9, {{fuzzTargetKey(), ldb::utf16Value(QStringLiteral("value"))}, {fuzzTargetKey(), std::nullopt}}));
    for (auto compression : {ldb::Compression::snappy, ldb::Compression::none}) {
        ldb::TableWriter table(compression, 256);
        for (int i = 0; i < 60; ++i)
            table.add(i % 5 ? ldb::storageKey("https://fuzz.example", QString::number(i)) : fuzzTargetKey(),
                      static_cast<quint64>(i), i % 7 ? std::optional(ldb::latin1Value("value")) : std::nullopt);
        write(compression == ldb::Compression::snappy ? "table-snappy" : "table-plain", 1, table.finish());
    }
    ldb::BlockBuilder block(4);
    for (const char* key : {"alpha", "alphabet", "beta", "betamax", "gamma"})
        block.add(key, key);
    write("block", 3, block.finish());
    write("snappy", 4, ldb::snappyCompress(QByteArray("abcabcabcabc-0123456789-abcabc").repeated(20)));
    write("value", 5, ldb::utf16Value(QStringLiteral("{\"state\":{}}")));
    return 0;
}

#endif
