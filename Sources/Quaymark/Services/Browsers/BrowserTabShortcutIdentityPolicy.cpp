#include "Services/Browsers/BrowserTabShortcutIdentityPolicy.hpp"

#include <algorithm>

namespace quaymark::BrowserTabShortcutIdentityPolicy {

std::optional<int> matchingIndex(int cachedIndex, const QString& title, const std::optional<QString>& url,
                                 const QList<BrowserTabShortcutIdentityCandidate>& candidates)
{
    if (std::any_of(candidates.cbegin(), candidates.cend(),
                    [&](const auto& c) { return c.index == cachedIndex && c.isSelected; }))
        return cachedIndex;
    const auto unique = [&](auto&& matches) -> std::optional<int> {
        std::optional<int> found;
        for (const auto& candidate : candidates) {
            if (!matches(candidate))
                continue;
            if (found)
                return std::nullopt;
            found = candidate.index;
        }
        return found;
    };
    if (url && !url->isEmpty()) {
        if (const auto byURL = unique([&](const auto& c) { return c.url && *c.url == *url; }))
            return byURL;
    }
    return unique([&](const auto& c) { return c.title == title; });
}

} // namespace quaymark::BrowserTabShortcutIdentityPolicy
