#pragma once

#include "Platform/Workspace/ApplicationCatalogueSource.hpp"

#include <QString>
#include <QStringList>

#include <QSet>

#include <memory>
#include <mutex>

namespace quaymark::platform {

class LiveDesktopEntryIndex;

// The installed applications of a freedesktop desktop: the desktop entries under the
// "applications" folders of the XDG data folders (the first folder that has an id wins), read by
// the one desktop-entry parser. Dates: the file's birth time (statx) as the date it was put in
// place, its modification time; last use from GNOME Shell's application_state where present.
// Each walk of the folders keeps its live index up to date, and the facts come from that index.
class DesktopEntryApplicationCatalogue final : public ApplicationCatalogueSource {
public:
    // At most this many entries are found, and folders are searched this deep below a root.
    static constexpr int maximumEntries = 4096;
    static constexpr int maximumFolderDepth = 8;

    struct Options {
        QStringList roots;           // "applications" folders, in order
        QStringList locales;         // most specific first
        QStringList currentDesktops; // $XDG_CURRENT_DESKTOP split at ':'
        QStringList searchFolders;   // $PATH split at ':', for TryExec
        QString applicationStatePath; // GNOME Shell's use record; empty: none
    };

    explicit DesktopEntryApplicationCatalogue(Options options);

    // The environment's folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS, each with its default when
    // unset), locale, desktops and PATH; `firstRoots` go before the environment's roots.
    static Options optionsFromEnvironment(const QStringList& firstRoots = {});
    static QStringList applicationFoldersFromEnvironment();

    const Options& options() const { return m_options; }
    // The entries of the last walk, for launching and window matching; never null.
    const std::shared_ptr<LiveDesktopEntryIndex>& index() const { return m_index; }

    QStringList roots() const override { return m_options.roots; }
    QList<ApplicationCatalogueEntry> entries() const override;
    // Looks at the changed files alone (and at the files of their ids in the other roots); walks
    // again when one is a folder, or could be hidden by or hide an entry of a subfolder.
    QList<ApplicationCatalogueEntry> entriesAfterChanges(const QList<ApplicationCatalogueEntry>& before,
                                                         const QStringList& changedPaths) const override;
    std::optional<ApplicationCatalogueFacts> facts(const ApplicationCatalogueEntry& entry) const override;

private:
    // The folders right below the roots as the last walk found them: a change to one, or to a
    // file whose id starts as the ids of one's entries do ("kde-"), needs a walk.
    struct RootFolders {
        bool walked = false;
        QSet<QString> paths;
        QStringList idPrefixes;
    };
    // Last-use dates from the desktop's record, on entries that had theirs cleared.
    void addLastUse(QList<ApplicationCatalogueEntry>& found) const;
    // The root the entry was found under, in the walk's order; -1 when none.
    int rootIndexOf(const QString& path) const;

    Options m_options;
    std::shared_ptr<LiveDesktopEntryIndex> m_index;
    bool m_rootsNested = false; // a root lies inside another: every change walks again
    mutable std::mutex m_rootFoldersLock;
    mutable RootFolders m_rootFolders;
};

} // namespace quaymark::platform
