#pragma once

#include "Platform/Workspace/ApplicationCatalogueSource.hpp"

#include <QString>
#include <QStringList>

#include <memory>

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
    std::optional<ApplicationCatalogueFacts> facts(const ApplicationCatalogueEntry& entry) const override;

private:
    Options m_options;
    std::shared_ptr<LiveDesktopEntryIndex> m_index;
};

} // namespace quaymark::platform
