#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include "Settings/AppSettings.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class ApplicationDrawerPinningState;

// The drawer's pinned links and the pins made into them. A pinned link is a shortcut of the
// settings whose id is in the uncommon set; the pinned section's order is their relative order
// in the one shortcut list. Pinning an application reuses the shortcut that already points to
// it (its placement changes), so an application never gets a second shortcut. Every change goes
// through the state, which saves it. Main thread only.
class ApplicationDrawerPinning {
public:
    // The built-in shortcut that opens the drawer itself: its dock tile never becomes a link.
    static inline const QUuid drawerShortcutID{QStringLiteral("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02")};
    static inline const QString shortcutTilePrefix = QStringLiteral("s:");
    static inline const QString appTilePrefix = QStringLiteral("a:");

    struct Sources {
        // The library application behind a shortcut (none: no match).
        std::function<std::optional<LaunchpadAppInfo>(const ShortcutItem&)> matchedApp;
        // A link's own icon (none: no icon).
        std::function<QImage(const ShortcutItem&)> linkIcon;
        std::function<QString()> home; // none: the user's home folder
    };

    explicit ApplicationDrawerPinning(ApplicationDrawerPinningState& state, Sources sources = {});

    // The uncommon shortcuts with a non-blank value, in list order; the Trash only while shown.
    static QList<ShortcutItem> pinnedLinks(const AppSettings& settings, const QSet<QUuid>& uncommonIDs);
    // Takes the links of these values; true when they differ from the ones held (the caller then
    // rebuilds its index and sections).
    bool reloadUncommonLinks(const AppSettings& settings, const QSet<QUuid>& uncommonIDs);
    const QList<ShortcutItem>& uncommonLinks() const { return m_links; }
    // The link behind a "quaymark-link:" item among the ones held.
    std::optional<ShortcutItem> uncommonLink(const LaunchpadAppInfo& app) const { return uncommonLink(app, m_links); }
    // The link among `links` that a link application stands for; none: not one of them.
    static std::optional<ShortcutItem> uncommonLink(const LaunchpadAppInfo& app, const QList<ShortcutItem>& links);
    // The drawer items of the links held, and the item of one link.
    QList<LaunchpadAppInfo> linkApps() const;
    LaunchpadAppInfo linkApp(const ShortcutItem& link) const;

    // Where a pin lands in the shortcut list: in front of the shortcut `before` names, else right
    // after the last pinned link the list holds, else at the end.
    static qsizetype pinnedInsertIndex(const std::optional<QString>& before, const QList<ShortcutItem>& shortcuts,
                                       const QList<ShortcutItem>& links);

    // Pins the application in front of `before`. A pinned link to it already: nothing. A dock-row
    // shortcut to it: that shortcut moves into the pinned links. Otherwise a new app shortcut.
    void pin(const LaunchpadAppInfo& app, const std::optional<QString>& before);
    // A dock tile ("s:" + shortcut id, "a:" + running app id) as a drawer item; none for the
    // drawer's own tile, the Trash and a running application without a bundle.
    std::optional<LaunchpadAppInfo> dockTileApp(const QString& key) const;
    // A shortcut tile moves into the pinned links; an application tile is pinned and stops being
    // kept in the Dock.
    void pinDockTile(const QString& key, const std::optional<QString>& before);
    // Refills the slots the named links hold with them in the given order; anything that does not
    // match the links one to one changes nothing.
    void reorderPinnedLinks(const QStringList& ids);

    // The placement of the application's shortcut, a pure query: none without one, true when the
    // last shortcut to it is a pinned link, false when it is in the dock row. Changes nothing.
    static std::optional<bool> shortcutSelection(const QString& appPath, const ApplicationDrawerPinningState& state);

    // The shortcut a pin makes: a new id, the name, the standardised path, kind app, "app.fill".
    static ShortcutItem appShortcut(const LaunchpadAppInfo& app);

private:
    QString home() const;
    // The id by value: a caller may name it from the shortcut list this replaces.
    void moveIntoPinned(QUuid id, const std::optional<QString>& before);

    ApplicationDrawerPinningState& m_state;
    Sources m_sources;
    QList<ShortcutItem> m_links;
};

} // namespace quaymark
