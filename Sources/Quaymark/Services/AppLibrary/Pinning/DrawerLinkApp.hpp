#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include "Shortcuts/ShortcutItem.hpp"

#include <QImage>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class ApplicationDrawerPinningState;

// A pinned link (an uncommon shortcut) as the application drawer shows it: an item with an id and
// a placeholder path of its own, the installed application behind it when it points to one, its
// menu, and its deletion. Main thread only.
namespace DrawerLinkApp {

inline const QString idPrefix = QStringLiteral("quaymark-link:");
inline const QString placeholderFolder = QStringLiteral("/dev/null/quaymark-link/");
inline const QString categoryID = QStringLiteral("quaymark-links");

// The shortcut id as stored text: upper-case, with hyphens, without braces.
QString uuidString(const QUuid& id);
// "quaymark-link:" + the uuid string.
QString linkID(const QUuid& shortcutID);
// The shortcut id of a link item id; none for any other text.
std::optional<QUuid> shortcutID(const QString& itemID);

// The built-in Trash shortcut: its id, or the value "quaymark://trash" as it stands.
bool isTrashLink(const ShortcutItem& shortcut);

// The application the shortcut's value names: trimmed, a leading tilde expanded, starting with
// "/" and ending with ".app" or ".desktop" (letter case as written), then standardised. None
// for web addresses and URL schemes.
std::optional<QString> appPath(const ShortcutItem& shortcut, const QString& home);
std::optional<QString> appPath(const ShortcutItem& shortcut);

// The one shortcut of an application, whoever pins it (the drawer, a drag onto the dock row): the
// first whose application path is `appPath` (standardised). One shortcut per application.
std::optional<qsizetype> shortcutIndex(const QList<ShortcutItem>& shortcuts, const QString& appPath, const QString& home);

// The first library application whose standardised path equals the shortcut's application path.
std::optional<LaunchpadAppInfo> matchedApp(const ShortcutItem& shortcut, const QList<LaunchpadAppInfo>& apps);

// The drawer item of a link: the shortcut's title and id; the matched application's identifier,
// URL, search names and icon (the link's own icon when it has none); a placeholder URL under
// "/dev/null/quaymark-link/" without a match.
LaunchpadAppInfo app(const ShortcutItem& shortcut, const std::optional<LaunchpadAppInfo>& matching,
                     const std::function<QImage(const ShortcutItem&)>& linkIcon = {});

// Removes the link: the Trash link hides the Trash (the shortcut stays); any other link leaves the
// shortcut list and the uncommon set.
void remove(const ShortcutItem& shortcut, ApplicationDrawerPinningState& state);

// What the link's menu acts through; an empty action leaves its item out (the flights: no animation).
struct MenuActions {
    std::function<void(const ShortcutItem&)> edit;          // the shortcut editor on the link
    std::function<void()> newShortcut;                      // the editor on a new pinned link
    std::function<void(const ShortcutItem&)> flyToDock;        // the icon's flight before Keep in Dock
    std::function<void(const ShortcutItem&)> vanishFromPinned; // the pinned item's exit before removal
    std::function<void(const QUrl&)> revealInFinder;
    std::function<bool(const QString& bundleIdentifier)> isLocked;
    std::function<void(const QString& bundleIdentifier, const QString& name)> toggleLock;
    // Whether the lock is offered for this application (empty: wherever it can be toggled).
    std::function<bool(const QString& bundleIdentifier)> offersLock;
    std::function<bool(const QUrl& appURL)> isSystemApplication;
    std::optional<QString> ownBundleIdentifier;
    std::function<void()> setSearchAlias; // none for the Trash link
    std::function<void()> uninstall;      // none without a matched application
};

// The link's menu: Edit (not for the Trash), Delete, Options (Keep in Dock, Pin in Quick Apps
// checked, Show in Finder for a local file, the lock of a matched application, Set Search Aliases),
// Uninstall for a matched application that is not part of the system, and New Shortcut.
ActionMenu menu(const ShortcutItem& shortcut, ApplicationDrawerPinningState& state,
                const std::optional<LaunchpadAppInfo>& matchedApp, const MenuActions& actions);

} // namespace DrawerLinkApp

} // namespace quaymark
