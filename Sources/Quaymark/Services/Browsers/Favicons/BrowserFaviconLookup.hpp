#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quaymark {

// What the central state's favicon refresh asks of a tab icon service. Blocking: called from
// worker threads only, with copies of the contexts; implementations guard their own state.
class BrowserFaviconLookup {
public:
    virtual ~BrowserFaviconLookup() = default;
    // The browser's profile folders, in discovery order (none for a browser without any).
    virtual QStringList profileFolders(const GenericTabIconContext& context) = 0;
    // Page address (as passed) to icon bytes; addresses without an icon are absent. A forced
    // lookup reads the browser's files again instead of answering from a cache. A context marked
    // private never makes the lookup ask the web.
    virtual QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                                     bool forceRefresh) = 0;
    // Title to icon bytes through the page address the browser's history gives the title (only
    // a title found on one site when `requiresUnambiguousTitle`).
    virtual QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                                       bool requiresUnambiguousTitle) = 0;
    // What is already known for recent-activity titles, without reading any file: callable on
    // the main thread.
    virtual QHash<QString, QByteArray> cachedRecentIcons(const QStringList& titles, const GenericTabIconContext& context) = 0;
};

} // namespace quaymark
