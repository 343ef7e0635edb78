#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QHashFunctions>

namespace quaymark {

namespace {

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const GenericTabInfo& tab, size_t seed)
{
    const QRectF frame = tab.windowFrame.normalized();
    seed = qHashMulti(seed, tab.id, tab.ownerPID, tab.windowID, frame.x(), frame.y(), frame.width(), frame.height(),
                      tab.index, tab.title);
    seed = hashOptional(tab.url, seed);
    seed = hashOptional(tab.bundleIdentifier, seed);
    seed = qHashMulti(seed, tab.isPrivate);
    seed = hashOptional(tab.iconData, seed);
    return qHashMulti(seed, tab.iconIsFallback, tab.isSelected, tab.element);
}

size_t qHash(const GenericWindowTabsInfo& window, size_t seed)
{
    seed = qHashMulti(seed, window.id, window.ownerPID, window.isPrivate, window.isStale, window.isBehindDialog);
    for (const auto& tab : window.tabs)
        seed = qHash(tab, seed);
    return window.singleTab ? qHash(*window.singleTab, qHashMulti(seed, true)) : qHashMulti(seed, false);
}

} // namespace quaymark
