// libFuzzer target of the tag attribute reader (user.xdg.tags values).

#include "Services/Finder/Tags/FinderUserTags.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const auto tags = FinderUserTags::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (tags.size() > FinderUserTags::kMaximumTags)
        std::abort();
    for (const FinderUserTag& tag : tags)
        if (tag.name.isEmpty() || tag.name != tag.name.trimmed())
            std::abort();
    (void)FinderUserTags::labelNumber(tags);
    return 0;
}
