#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace quaymark {

// A menu item's key equivalent as accessibility reports it. Modifier bits: 0 Shift, 1 Option,
// 2 Control, 3 no Command key; 0 is the Command key alone.
struct BrowserHistoryMenuShortcut {
    QString character; // empty when the item reports none
    int modifiers = 0;
    std::optional<int> virtualKey;
    std::optional<int> glyph;

    bool operator==(const BrowserHistoryMenuShortcut&) const = default;
};

// One item of a browser's History menu; at a snapshot's root the History menu-bar item itself.
struct BrowserHistoryMenuNode {
    QString title;
    bool isEnabled = true;
    bool isSeparator = false;
    // From the menu bar: the menu-bar item's index among the menu bar's children, then the index
    // among the item elements of each parent. A root has exactly one index.
    QList<int> path;
    std::optional<BrowserHistoryMenuShortcut> shortcut;
    std::optional<QString> mark;
    std::optional<QString> identifier;
    QList<BrowserHistoryMenuNode> children; // the submenu's items; empty for a leaf

    // Command-Y, Shift-Command-H or the "openHistoryMenuItem:" identifier, here or below.
    bool containsHistorySignature() const;

    bool operator==(const BrowserHistoryMenuNode&) const = default;
};

struct BrowserHistoryMenuSnapshot {
    BrowserHistoryMenuNode root;

    // Whether any of the History menu's own items is a separator.
    bool hasTopLevelSeparator() const;

    bool operator==(const BrowserHistoryMenuSnapshot&) const = default;
};

// What must stay the same for an item to count as unchanged.
struct BrowserHistoryMenuIdentity {
    QString title;
    bool isSeparator = false;
    std::optional<BrowserHistoryMenuShortcut> shortcut;
    std::optional<QString> identifier;

    static BrowserHistoryMenuIdentity of(const BrowserHistoryMenuNode& node)
    {
        return {node.title, node.isSeparator, node.shortcut, node.identifier};
    }

    bool operator==(const BrowserHistoryMenuIdentity&) const = default;
};

enum class BrowserHistoryMenuFailure {
    permissionRequired, // not trusted for accessibility
    appUnavailable,     // no such running application; or a node that cannot be performed
    menuUnavailable,    // no menu bar, no single History menu, or over the reading limits
    menuChanged,        // the item is no longer there unchanged
    actionFailed,       // the browser refused both press and pick
};

inline size_t qHash(BrowserHistoryMenuFailure failure, size_t seed = 0)
{
    return ::qHash(int(failure), seed);
}

using BrowserHistoryMenuLoadResult = std::expected<BrowserHistoryMenuSnapshot, BrowserHistoryMenuFailure>;
using BrowserHistoryMenuActionResult = std::expected<void, BrowserHistoryMenuFailure>;

} // namespace quaymark
