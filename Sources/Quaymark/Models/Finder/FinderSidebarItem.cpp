#include "Models/Finder/FinderSidebarItem.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

size_t qHash(const FinderSidebarItem& item, size_t seed)
{
    return HashBuilder(seed).add(item.id).add(item.name).add(item.url).value();
}

} // namespace quaymark
