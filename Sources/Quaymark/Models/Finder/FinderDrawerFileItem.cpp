#include "Models/Finder/FinderDrawerFileItem.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

size_t qHash(const FinderDrawerFileItem& item, size_t seed)
{
    return HashBuilder(seed)
        .add(item.id)
        .add(item.name)
        .add(item.url)
        .add(item.targetURL)
        .add(item.iconURL)
        .add(item.isDirectory)
        .add(item.isAlias)
        .add(item.isHidden)
        .add(item.labelNumber)
        .addRange(item.tagNames)
        .add(item.kind)
        .add(item.fileSize)
        .add(item.createdAt)
        .add(item.modifiedAt)
        .add(item.lastOpenedAt)
        .add(item.addedAt)
        .value();
}

} // namespace quaymark
