// libFuzzer target of Base64 text in a JSON document: the decoder accepts and refuses what Qt's
// strict decoder does, with the same bytes.

#include "Json/JsonCoding.hpp"

#include <QJsonValue>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as text both ways a document may hold it: its bytes as Latin-1, and as UTF-8.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<size_t>(size, 1 << 16)));
    for (const QString& text : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const auto expected = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const auto decoded = quaymark::decodeJsonValue<QByteArray>(QJsonValue(text));
        if (decoded.has_value() != bool(expected))
            std::abort();
        if (expected && *decoded != *expected)
            std::abort();
    }
    return 0;
}
