#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"

#include <cstddef>

namespace quaymark {

// Copying an item counts references in texts and URLs that lie apart in memory; a loop that
// copies items in an order of its own asks for those of an item a few places on meanwhile.
namespace FinderDrawerItemPrefetch {

inline constexpr size_t distance = 6;

inline void sharedParts(const FinderDrawerFileItem& item)
{
    // A text's reference count sits in the header just before its characters.
    const auto text = [](const QString& s) { __builtin_prefetch(reinterpret_cast<const char*>(s.constData()) - 16, 1); };
    const auto url = [](const QUrl& u) { __builtin_prefetch(const_cast<QUrl&>(u).data_ptr(), 1); };
    text(item.id);
    text(item.name);
    url(item.url);
    url(item.iconURL);
}

} // namespace FinderDrawerItemPrefetch

} // namespace quaymark
