// libFuzzer target of the reader of the file manager's Trash summary answer.

#include "Services/Trash/TrashInfoParser.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto info = quaymark::TrashInfoParser::parse(text);
    if (info && (info->itemCount < 0 || info->totalBytes < 0))
        __builtin_trap();
    // The count and total read back from their own text are the same.
    if (info) {
        const auto again = quaymark::TrashInfoParser::parse(QString::number(info->itemCount) + QLatin1Char('\n')
                                                            + QString::number(info->totalBytes));
        if (!again || again->itemCount != info->itemCount || again->totalBytes != info->totalBytes)
            __builtin_trap();
    }
    return 0;
}
