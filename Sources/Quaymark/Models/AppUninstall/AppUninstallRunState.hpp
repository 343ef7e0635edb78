#pragma once

#include "Models/AppUninstall/AppUninstallFailure.hpp"
#include "Models/AppUninstall/AppUninstallItem.hpp"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The listed items of an uninstall, the user's selection and a run's progress over them, with the
// rules of a run: what leaves the list as items are moved, and what stays selected afterwards.
struct AppUninstallRunState {
    // Whether anything is still at an item's path (a dangling link counts as present).
    using ExistsAtPath = std::function<bool(const QString& path)>;

    QList<AppUninstallItem> items;
    QSet<QString> selectedIDs;
    QList<AppUninstallFailure> failures;
    bool isDeleting = false;
    int completedCount = 0;
    bool didCompleteDeletion = false;

    QList<AppUninstallItem> selectedItems() const;
    // The ids of the items whose default is to be selected.
    QSet<QString> defaultSelection() const;

    // A run starts: nothing handled, no failure.
    void begin();
    // One item handled: a failure replaces that item's earlier one; a moved item leaves the list
    // with everything listed inside its folder.
    void itemFinished(const AppUninstallItem& handled, const std::optional<AppUninstallFailure>& failure);
    // The run ended with these failures. None: the deletion is complete. Otherwise the selected
    // items that are gone from disk (when a test is given) leave the list, and the rest are
    // selected by their default again.
    void end(const QList<AppUninstallFailure>& endFailures, const ExistsAtPath& existsAtPath = {});
    // Stopped early (a missing permission, a cancelled run): back to the list as it is.
    void stop() { isDeleting = false; }
    // The run could not go at all.
    void fail(const AppUninstallFailure& failure);
    // The items of these ids leave the list, the selection and the failures.
    void remove(const QSet<QString>& ids);
};

} // namespace quaymark
