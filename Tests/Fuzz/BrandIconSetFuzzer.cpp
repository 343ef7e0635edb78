// libFuzzer target of the brand icon set reader (Iconify JSON) and the documents it makes.

#include "Models/Finder/FinderDrawerDefaultAppBrandIconSet.hpp"

#include <QSize>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::FinderDrawerDefaultAppBrandIconSet;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto set = FinderDrawerDefaultAppBrandIconSet::decode(input);
    if (!set)
        return 0;
    if (set->icons.size() > FinderDrawerDefaultAppBrandIconSet::maximumIcons)
        __builtin_trap();
    for (auto it = set->icons.cbegin(); it != set->icons.cend(); ++it) {
        const QSize box = set->viewBox(*it);
        if (box.width() < 1 || box.height() < 1 || box.width() > FinderDrawerDefaultAppBrandIconSet::maximumViewBoxSide ||
            box.height() > FinderDrawerDefaultAppBrandIconSet::maximumViewBoxSide)
            __builtin_trap();
        const auto document = set->document(it.key());
        if (!document || !document->startsWith("<svg ") || !document->endsWith("</svg>"))
            __builtin_trap();
    }
    return 0;
}
