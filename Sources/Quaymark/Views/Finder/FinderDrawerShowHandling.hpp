#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

class FinderDrawerController;
class QuaymarkConfigurationStore;

// A visited folder as the recent-access list holds it.
struct FinderDrawerRecentVisit {
    QString path;
    QDateTime visitedAt;

    bool operator==(const FinderDrawerRecentVisit&) const = default;
};

// The controller's size operations the drawer's view drives.
struct FinderDrawerWidthCommands {
    std::function<void(bool enabled)> setFocusedFolderWidth;
    std::function<void(bool enabled, bool animated)> setFocusedPreviewWidth;
    std::function<void(std::optional<double> height)> updateFocusedContentHeight;

    static FinderDrawerWidthCommands of(FinderDrawerController& controller);
};

// The view state the show, close and reset rules change.
struct FinderDrawerFocusState {
    std::optional<QString> focusedRootFolderID;
    QHash<QString, QList<FinderDrawerFolder>> navigationStacks;
    QHash<QString, QList<FinderDrawerFolder>> focusedForwardStacks;
    QHash<QString, QUrl> focusedPathStartURLs;
    QSet<QString> selectedItemIDs;
    bool hasSelection = false;
};

// What the drawer does when it is about to show, has shown and is reset. Main thread only.
struct FinderDrawerShowHandling {
    FinderDrawerShowHandling() = delete;

    // FinderDrawerRecentAccessStore::shouldAutoRestore over the visits.
    static bool shouldAutoRestore(const QList<FinderDrawerRecentVisit>& entries,
                                  const std::optional<FinderDrawerRecentVisit>& suppressed, const QDateTime& now);

    struct WillShowInput {
        std::optional<QUrl> linkModeFolderURL;
        std::optional<QUrl> linkModeFileURL;
        bool isInLinkMode = false;
        bool foldersAreTiled = false;
        bool isUnfolding = false;
        // The recent-access entries that still name readable folders, newest first.
        QList<FinderDrawerRecentVisit> validEntries;
        std::optional<FinderDrawerRecentVisit> suppression;
        QDateTime now;
    };
    enum class Opening {
        linkFolder, // enter link mode on linkModeFolderURL
        recentFolder, // focus the newest valid entry before the window shows
        rootFolders, // leave focused mode
        unchanged, // the folded layout or an unfolding: leave the state as it is
    };
    struct WillShowPlan {
        Opening opening = Opening::unchanged;
        // The previous opening was in link mode: clear the link folder and the search, leave focus.
        bool leavesLinkMode = false;
        std::optional<QUrl> linkFolderURL;
        std::optional<QUrl> linkFileURL;
        std::optional<FinderDrawerRecentVisit> restoredEntry;

        bool operator==(const WillShowPlan&) const = default;
    };
    static WillShowPlan willShow(const WillShowInput& input);

    struct DidShowPlan {
        bool loadsTagCatalog = false;
        // In link mode the link folder is listed again instead of the root folders.
        bool refreshesLinkFolder = false;
        bool autoRestoresRecentAccess = false;

        bool operator==(const DidShowPlan&) const = default;
    };
    static DidShowPlan didShow(bool foldersAreTiled, bool isInLinkMode, bool isUnfolding);

    struct FocusedHeightInput {
        bool foldersAreTiled = false;
        bool isInLinkMode = false;
        bool isUnfolding = false;
        bool hasFocusedRootFolder = false;
        bool shownFolderHasItems = false;
        bool shownFolderIsLoading = false;
        bool isLoading = false;
        std::optional<double> listBodyHeight;
        double searchFieldHeight = 0;
    };
    // The height the focused layout's content needs; none while it cannot be known.
    static std::optional<double> focusedContentHeight(const FocusedHeightInput& input);

    // Every root folder shows its top level again; the controller's focused widths go off.
    static void exitFocusedMode(FinderDrawerFocusState& state, const FinderDrawerWidthCommands& widths);
    // Forgets the added and hidden folders and the custom order (one write), leaves focused mode
    // and clears the pending removal; the caller then refreshes without restoring.
    static void resetToDefault(QuaymarkConfigurationStore& store, FinderDrawerFocusState& state,
                               std::optional<QString>& folderPendingDeletion, const FinderDrawerWidthCommands& widths);
};

} // namespace quaymark
