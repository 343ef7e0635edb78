#pragma once

#include "Models/BrowserHistoryMenuSnapshot.hpp"
#include "Models/RunningAppInfo.hpp"
#include "Services/BrowserCapabilityCatalog.hpp"
#include "Services/WindowPreviewRecentActivityTypes.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// ---- Browser families ---------------------------------------------------------------------------

QString rawValue(BrowserRecentActivityFamily family);
// Exactly "chromium", "safari", "firefox" and "generic", case-sensitive.
std::optional<BrowserRecentActivityFamily> browserRecentActivityFamilyFromRaw(const QString& raw);
inline size_t qHash(BrowserRecentActivityFamily family, size_t seed = 0)
{
    return ::qHash(int(family), seed);
}

// The family whose History-menu rules apply to the application: none for an application the
// History mirror does not support; the catalogue's family for a known browser; chromium for an
// unknown one the Chromium cache has already found to be Chromium-based; none otherwise.
// Examines nothing on disk.
std::optional<BrowserRecentActivityFamily> resolveBrowserRecentActivityFamily(const RunningAppInfo& app);

// ---- Browser History menu -------------------------------------------------------------------------

// Cuts a browser's History menu into its recently closed pages and its recent visits. Pure.
namespace BrowserRecentActivityExtractor {

inline constexpr int entryLimit = 20;

// Case and diacritics folded, trimmed, lower-cased.
QString normalized(const QString& text);

// Zero, one or two non-empty sections: recently closed first, then recent visits; at most
// entryLimit entries each. One menu item may appear in both.
QList<WindowPreviewRecentActivitySection> sections(const BrowserHistoryMenuSnapshot& snapshot,
                                                   BrowserRecentActivityFamily family);

} // namespace BrowserRecentActivityExtractor

} // namespace quaymark
