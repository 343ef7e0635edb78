#pragma once

#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Services/AppUninstall/AppUninstallService.hpp"

#include <expected>
#include <functional>

namespace quaymark {

// Why a batch ended before its end: a permission was missing (the guidance was opened, or not),
// or its run was cancelled.
enum class AppUninstallBatchStop { canceled, openedSettings, cancelled };

struct AppUninstallBatchEnvironment {
    AppUninstallMoveEnvironment moves;
    AppUninstallPermissionStateReader permissionState; // empty: both permissions missing
    std::function<bool()> isCancelled;                 // empty: never
    // Whether an item goes to the root helper first; empty: not the user's to move.
    std::function<bool(const AppUninstallItem&)> requiresHelper;

    bool anyRequiresHelper(const QList<AppUninstallItem>& items) const;
    bool requiresHelperFirst(const AppUninstallItem& item) const;
};

using AppUninstallPermissionRequester = std::function<bool(AppUninstallPermissionRequirement)>;
using AppUninstallItemFinished = std::function<void(const AppUninstallItem&, const std::optional<AppUninstallFailure>&)>;

namespace AppUninstallService {

// Moves the items to the Trash strictly one after another: nested items go with their folder, an
// entry listed twice (the same file under two spellings: one device, inode and link) is moved
// once, and nothing is touched unless Full Disk Access is in force and, when an item is not the
// user's to move, the helper's daemon is enabled and healthy. Every target hears onItemFinished once, in move order.
QCoro::Task<std::expected<QList<AppUninstallFailure>, AppUninstallBatchStop>>
moveItemsToTrash(QList<AppUninstallItem> items, AppUninstallPermissionRequester requestPermission,
                 AppUninstallItemFinished onItemFinished, AppUninstallBatchEnvironment environment);

// What a batch of these items needs: Full Disk Access, and the root helper's service only when
// an item is not the user's to move (the user's own leftovers need no root helper).
QList<QuaymarkPermission> requiredPermissions(const QList<AppUninstallItem>& items, const AppUninstallBatchEnvironment& batch = {});

// The items without a later copy of the same directory entry (device and inode equal, one link).
QList<QList<AppUninstallItem>> mergedByFileIdentity(const QList<AppUninstallItem>& items);

} // namespace AppUninstallService

} // namespace quaymark
