#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QHash>

#include <optional>

namespace quaymark {

// A move of an Accessibility-read tab shown before the browser's scans show it: the move, the
// lists as published just before it, the lists with the move laid over them, whether the move
// was confirmed, and when it started (monotonic).
struct PendingGenericTabMovePresentation {
    using GenericTabMap = QHash<quint32, GenericWindowTabsInfo>;

    // After this the presentation is dropped, whatever the scans show.
    static constexpr Duration lifetime = seconds(8);

    GenericTabInfo source;
    WindowInfo destinationWindow;
    int destinationIndex = 0;
    GenericTabMap originalTabsByWindowID;
    GenericTabMap optimisticTabsByWindowID;
    bool isConfirmed = false;
    Duration startedAt{};

    // The presentation of a move about to start; none when the move cannot be pictured.
    static std::optional<PendingGenericTabMovePresentation> start(const GenericTabMap& published, const GenericTabInfo& source,
                                                                  const WindowInfo& destinationWindow, int destinationIndex,
                                                                  Duration now);

    struct Reconciled {
        GenericTabMap tabsByWindowID; // what to publish for this scan
        bool keepsPending = false;
    };
    // A fresh scan with the move laid over it while the presentation lasts. Once it has expired,
    // a move never confirmed whose optimistic lists are all the scan shows is taken back.
    Reconciled reconcile(GenericTabMap scan, Duration now) const;

    // After a failed move: the lists to publish again, none when something newer than the
    // optimistic lists has been published since (that stays).
    std::optional<GenericTabMap> rollback(const GenericTabMap& published) const;

    bool operator==(const PendingGenericTabMovePresentation&) const = default;
};

} // namespace quaymark
