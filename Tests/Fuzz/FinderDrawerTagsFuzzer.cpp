// libFuzzer target of the Finder drawer's tag readers: the custom-tags JSON of the configuration
// and the "user.xdg.tags" attribute values other programs write.

#include "Models/Finder/FinderDrawerCustomTag.hpp"
#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<FinderDrawerCustomTag> tags = FinderDrawerCustomTag::decodeList(input);
    if (FinderDrawerCustomTag::decodeList(FinderDrawerCustomTag::encodeList(tags)) != tags)
        __builtin_trap();
    if (tags.size() > FinderDrawerCustomTag::kMaximumCount)
        __builtin_trap();
    QList<FinderDrawerTagName> catalogue;
    for (const FinderDrawerCustomTag& tag : tags) {
        catalogue.append({tag.name, tag.labelNumber});
    }
    // The attribute's values: what is written back reads as the same values.
    const QStringList values = FinderDrawerTagAttribute::decode(input);
    if (values.size() > FinderDrawerTagAttribute::kMaximumValues)
        __builtin_trap();
    if (!values.isEmpty())
        (void)FinderDrawerColorTags::toggled(values, values.first());
    if (FinderDrawerTagAttribute::decode(FinderDrawerTagAttribute::encode(values)) != values)
        __builtin_trap();
    const QList<int> labels = FinderDrawerSystemTags::labelNumbersForTags(values, 0, catalogue);
    if (labels.size() > values.size())
        __builtin_trap();
    const QStringList current = FinderDrawerSystemTags::currentNames(values);
    if (!current.isEmpty()) {
        const QStringList toggled = FinderDrawerSystemTags::toggled(current.first(), current);
        if (FinderDrawerSystemTags::contains(toggled, current.first()))
            __builtin_trap();
        (void)FinderDrawerSystemTags::withCreatedTag(current, current.last(), labels.isEmpty() ? 1 : labels.first());
    }
    return 0;
}
