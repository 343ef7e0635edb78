#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"

#include "Hashing/HashBuilder.hpp"

namespace quaymark {

size_t qHash(const ChromeWindowTabsInfo& window, size_t seed)
{
    return HashBuilder(seed)
        .add(window.id)
        .add(window.systemWindowID)
        .add(window.chromeWindowID)
        .add(window.activeTabIndex)
        .addRange(window.tabs)
        .value();
}

} // namespace quaymark
