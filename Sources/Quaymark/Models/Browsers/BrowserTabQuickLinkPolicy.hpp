#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// The pinned shortcuts and which of them are in the uncommon group, as a tab's quick-link entries
// read and change them.
class BrowserTabQuickLinkState {
public:
    virtual ~BrowserTabQuickLinkState() = default;
    virtual QList<ShortcutItem> shortcuts() const = 0;
    // Replaces the whole list (saved by the state's owner).
    virtual void setShortcuts(QList<ShortcutItem> shortcuts) = 0;
    virtual QSet<QUuid> uncommonShortcutIDs() const = 0;
    virtual void setShortcutUncommon(bool isUncommon, const QUuid& id) = 0;
};

// The two groups a tab's address can be pinned to, in the order the entries are offered.
enum class BrowserTabQuickLinkOption { common, uncommon };

namespace BrowserTabQuickLinkPolicy {

// Stores a tab's icon bytes as the shortcut's icon; the stored path, or none.
using IconImport = std::function<std::optional<QString>(const std::optional<QByteArray>& data, const QUuid& shortcutID)>;

// The web address written in a tab's address text: trimmed, parsed, and only with a scheme.
std::optional<QUrl> webURL(const std::optional<QString>& text);

QString title(BrowserTabQuickLinkOption option);

// The url and scheme shortcuts whose value is exactly this address, in stored order. The last
// is the one kept; the others are duplicates.
QList<ShortcutItem> matchingShortcuts(const QUrl& url, const QList<ShortcutItem>& shortcuts);

// Which group holds the address: none without a match, else whether the kept match is uncommon.
// Only reads: duplicates stay until the user picks an entry.
std::optional<bool> shortcutSelection(const QUrl& url, const BrowserTabQuickLinkState& state);

// With matches: the ticked group removes every match, the other group keeps the last match,
// drops the duplicates and moves it there. False when nothing matched.
bool toggleExistingShortcut(const QUrl& url, bool isUncommon, BrowserTabQuickLinkState& state);

// Pins the address to the group: updates the kept match (group, duplicates, missing icon) or
// appends a new shortcut. True when something was added or changed.
bool insert(const QString& title, const QUrl& url, const std::optional<QByteArray>& iconData, bool isUncommon,
            BrowserTabQuickLinkState& state, const IconImport& importIcon);

// A new shortcut for the address, titled by the tab, else its host, else "Webpage". None for an
// address that is no usable link, and for schemes that would run code or open local files
// ("javascript", "data", "vbscript", "file").
std::optional<ShortcutItem> makeShortcut(const QString& title, const QUrl& url);

} // namespace BrowserTabQuickLinkPolicy

} // namespace quaymark
