#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// One tab of a freshly read tab list, as the identity rule sees it.
struct BrowserTabShortcutIdentityCandidate {
    int index = 0;
    QString title;
    std::optional<QString> url;
    bool isSelected = false;
    bool operator==(const BrowserTabShortcutIdentityCandidate&) const = default;
};

// Re-finds a remembered tab among the current ones: the selected tab still at the remembered
// index, else the only tab with the remembered address, else the only tab with the remembered
// title. Exact comparisons; an ambiguous answer is no answer.
namespace BrowserTabShortcutIdentityPolicy {

std::optional<int> matchingIndex(int cachedIndex, const QString& title, const std::optional<QString>& url,
                                 const QList<BrowserTabShortcutIdentityCandidate>& candidates);

} // namespace BrowserTabShortcutIdentityPolicy
} // namespace quaymark
