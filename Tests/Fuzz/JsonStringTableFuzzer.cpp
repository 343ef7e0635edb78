// libFuzzer target of the line-icon table's index and its string decoder.

#include "Json/JsonStringTable.hpp"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::JsonStringTable;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)JsonStringTable::decodeString(input);
    const auto spans = JsonStringTable::index(input);
    if (!spans)
        return 0;
    for (const JsonStringTable::Span& span : *spans) {
        // Every value stands inside the bytes, as one string token that decodes.
        if (span.offset < 0 || span.length < 2 || span.offset > input.size() - span.length)
            __builtin_trap();
        const QByteArrayView token = QByteArrayView(input).sliced(span.offset, span.length);
        if (token.front() != '"' || token.back() != '"' || !JsonStringTable::decodeString(token))
            __builtin_trap();
    }
    return 0;
}
