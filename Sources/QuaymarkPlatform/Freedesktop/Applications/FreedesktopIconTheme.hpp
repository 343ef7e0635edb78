#pragma once

#include "Foundation/Clock.hpp"
#include "Freedesktop/Applications/IconThemeIndex.hpp"

#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace quaymark::platform {

// Where icon themes and loose pictures are looked for, most important first.
struct IconThemeSearchPaths {
    QStringList iconFolders;   // $HOME/.icons, $XDG_DATA_HOME/icons, each $XDG_DATA_DIRS/icons
    QStringList pixmapFolders; // /usr/share/pixmaps

    static IconThemeSearchPaths of(const QProcessEnvironment& environment);
};

// Finds the file of a named icon by the freedesktop icon theme rules: the theme, its parents
// (Inherits, depth first), then hicolor, then the loose pictures; an absolute name is used as it
// is. Safe to call from any thread; it reads the file system, so never from the main thread.
class FreedesktopIconTheme {
public:
    static constexpr const char* kFallbackTheme = "hicolor";
    // Parents followed below the chosen theme; a theme deeper than this is not searched.
    static constexpr int kMaximumInheritsDepth = 8;
    // Themes read and kept at once.
    static constexpr int kMaximumThemes = 32;
    // Folder listings kept; past this the listings are read afresh.
    static constexpr int kMaximumListings = 8192;
    // Names kept of one folder.
    static constexpr int kMaximumNamesPerFolder = 20000;
    // Listings and themes are checked again after this long, so icons installed later are found:
    // a folder whose modification time moved is listed again, a theme whose folders or index moved
    // is read again. The time is the clock's (the program's scheduler's).
    static constexpr Duration kListingLifetime{60 * 1000};

    FreedesktopIconTheme(IconThemeSearchPaths paths, QString themeName, const Clock& clock = SystemClock::shared());

    const QString& themeName() const { return m_themeName; }

    // The file of the icon at size × scale, none when no theme has it. Names with a path
    // separator other than an absolute path are refused.
    std::optional<QString> lookup(const QString& iconName, int size, int scale) const;

private:
    struct Theme {
        IconThemeIndex index;
        QStringList folders; // <icon folder>/<theme> that exist, in search order
    };
    struct Listing {
        QSet<QString> names;
        qint64 modified = 0; // the folder's modification time when listed, in nanoseconds
        bool checked = true; // since the last expiry
    };
    struct KnownTheme {
        std::optional<Theme> theme;
        QList<qint64> stamp; // themeStamp when read
        bool checked = true;
    };
    // Per icon folder: whether the theme's folder is there, and its index's modification time.
    QList<qint64> themeStamp(const QString& name) const;

    const Theme* theme(const QString& name) const;
    const QSet<QString>& listing(const QString& folder) const;
    std::optional<QString> lookupInTheme(const Theme& theme, const QString& name, int size, int scale) const;
    std::optional<QString> lookupInChain(const QString& themeName, const QString& name, int size, int scale,
                                         int depth, QSet<QString>& visited) const;
    std::optional<QString> fileIn(const QString& folder, const QString& name) const;
    void expireIfOld() const;

    IconThemeSearchPaths m_paths;
    QString m_themeName;
    mutable std::recursive_mutex m_mutex;
    mutable QHash<QString, KnownTheme> m_themes;
    mutable QHash<QString, Listing> m_listings;
    const Clock& m_clock;
    mutable Duration m_readAt;
};

} // namespace quaymark::platform
