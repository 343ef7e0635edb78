// libFuzzer target of the Finder drawer's tag readers: the custom-tags JSON of the configuration
// and the "user.xdg.tags" attribute values other programs write.

#include "Models/Finder/FinderDrawerCustomTag.hpp"
#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<FinderDrawerCustomTag> tags = FinderDrawerCustomTag::decodeList(input);
    if (FinderDrawerCustomTag::decodeList(FinderDrawerCustomTag::encodeList(tags)) != tags)
        __builtin_trap();
    const QStringList names = FinderDrawerColorTags::parseAttribute(input);
    if (names.size() > FinderDrawerColorTags::kMaximumTagCount)
        __builtin_trap();
    const QByteArray written = FinderDrawerColorTags::attributeValue(names);
    (void)FinderDrawerColorTags::parseAttribute(written);
    if (!names.isEmpty())
        (void)FinderDrawerColorTags::toggled(names, names.first());
    return 0;
}
