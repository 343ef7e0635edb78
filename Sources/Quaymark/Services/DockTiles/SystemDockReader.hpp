#pragma once

#include "Services/DockTiles/SystemDockImportPlan.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace quaymark {

// One application the desktop keeps pinned, as its list names it.
struct SystemDockItem {
    QUrl url; // the application's entry
    std::optional<QString> bundleIdentifier;
    std::optional<QString> label;

    bool operator==(const SystemDockItem&) const = default;
};

// The rules that turn the desktop's pinned applications into the first-run plan. Pure; safe on
// any thread.
namespace SystemDockReader {

// Never imported: the system's own application launchers.
inline const QSet<QString> systemLauncherBundleIDs{QStringLiteral("com.apple.apps.launcher"),
                                                   QStringLiteral("com.apple.launchpad.launcher")};
// Used within this many seconds before the import: kept.
inline constexpr qint64 recentUseSeconds = 604800;
// Pinned applications read at most (the list a desktop keeps is short).
inline constexpr int maximumItems = 256;

inline const QString finderName = QStringLiteral("Finder");
inline const QString finderBundleIdentifier = QStringLiteral("com.apple.finder");
inline const QString finderPath = QStringLiteral("/System/Library/CoreServices/Finder.app");

// The "persistent-apps" array of a Dock preferences domain (a property list's root dictionary):
// empty when it is missing or any of its elements is no dictionary. Of each element, the
// "tile-data" dictionary's "file-data" dictionary's "_CFURLString" (a URL, resolved against
// `base` when relative; only file URLs count), and its "bundle-identifier" and "file-label" texts.
QList<SystemDockItem> persistentAppItems(const QVariant& domain, const QUrl& base);

// An application of the catalogue, for matching desktop ids.
struct CatalogueApp {
    QString path;
    QString name;
};
// GNOME Shell's favourites: each desktop id found in the catalogue, with the id without ".desktop"
// as its bundle identifier; ids the catalogue lacks are left out.
QList<SystemDockItem> favoriteItems(const QStringList& desktopIDs, const QHash<QString, CatalogueApp>& catalogueByDesktopID);

struct Facts {
    std::function<bool(const QString& path)> fileExists;
    // The application's last use, when any source knows it.
    std::function<std::optional<QDateTime>(const KeptDockApp& app)> lastUsed;
    QDateTime now;
    // The user's own desktop: its list is taken as it stands, every item kept, used or not, and
    // no Finder put before it.
    bool ownDesktop = false;
};

// Finder first; then each item that is no launcher, whose file exists and that no earlier entry
// shares an identifier with. Running or used within seven days: kept; else, with a known use: a
// link; else left out. On the user's own desktop: its items alone, each kept.
SystemDockImportPlan plan(const QList<SystemDockItem>& items, const QSet<QString>& runningIDs, const Facts& facts);

} // namespace SystemDockReader

} // namespace quaymark
