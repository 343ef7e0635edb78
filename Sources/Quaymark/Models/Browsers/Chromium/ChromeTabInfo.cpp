#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

size_t qHash(const ChromeTabInfo& tab, size_t seed)
{
    return HashBuilder(seed)
        .add(tab.id)
        .add(tab.chromeWindowID)
        .add(tab.chromeTabID)
        .add(tab.index)
        .add(tab.title)
        .add(tab.url)
        .add(tab.isIncognito)
        .add(tab.faviconData)
        .add(tab.audioState)
        .add(tab.isActive)
        .value();
}

} // namespace quaymark
