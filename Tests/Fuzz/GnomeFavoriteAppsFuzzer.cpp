// libFuzzer target of the reader of GNOME Shell's favourites as gsettings prints them.

#include "Freedesktop/Settings/GVariantStringArrayText.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace text = quaymark::platform::gvariant_string_array_text;
    const auto items = text::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!items)
        return 0;
    if (items->size() > text::maximumItems)
        std::abort();
    for (const QString& item : *items)
        if (item.size() > text::maximumItemLength)
            std::abort();
    return 0;
}
