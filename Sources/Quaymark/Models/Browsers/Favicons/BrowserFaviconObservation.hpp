#pragma once

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// One open tab as the favicon bookkeeping sees it.
struct BrowserFaviconObservation {
    QString runtimeID; // the tab while it stays open, whatever its address
    BrowserTabFaviconKey key;
    std::optional<bool> isLoading; // none: the browser does not report loading

    bool operator==(const BrowserFaviconObservation&) const = default;
};

// Observations by runtime id; tabs without a favicon key are not in it.
using BrowserFaviconObservations = QHash<QString, BrowserFaviconObservation>;

// The keys whose icon may have changed between two observation maps.
struct BrowserFaviconObservationChanges {
    QSet<BrowserTabFaviconKey> changedKeys;        // appeared, navigated or started loading
    QSet<BrowserTabFaviconKey> settledKeys;        // finished loading, or appeared not loading
    QSet<BrowserTabFaviconKey> loadingUnknownKeys; // appeared or navigated without a loading state

    bool operator==(const BrowserFaviconObservationChanges&) const = default;
};

namespace BrowserFaviconObservationPolicy {

// Built from the current map only: tabs that disappeared contribute nothing.
BrowserFaviconObservationChanges changes(const BrowserFaviconObservations& previous, const BrowserFaviconObservations& current);

} // namespace BrowserFaviconObservationPolicy

} // namespace quaymark
