#pragma once

#include "Models/AppUninstall/AppUninstallFailure.hpp"
#include "Models/AppUninstall/AppUninstallItem.hpp"
#include "Models/AppUninstall/AppUninstallScanUpdate.hpp"
#include "Services/AppLibrary/Actions/AppUninstallWindowOpening.hpp"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Why a run ended without its failure list: a permission was missing before any item moved (the
// guidance was shown or not), the run was cancelled, or another error (its text).
struct AppUninstallRunStop {
    enum class Kind { permissionOpenedSettings, permissionCanceled, cancelled, error };
    Kind kind = Kind::error;
    QString message;
};

// The failures of a run in move order, or why it stopped.
using AppUninstallRunResult = std::expected<QList<AppUninstallFailure>, AppUninstallRunStop>;

// What the uninstall window asks of the uninstaller: a scan whose updates come in, a run going
// out with its progress and result coming back. Main thread.
struct AppUninstallWindowFlow {
    using ScanUpdateHandler = std::function<void(const AppUninstallScanUpdate&)>;
    // Starts a scan of the target; its updates arrive on the main thread in the order made, the
    // last marked finished. Dropping the returned handle cancels the scan: no update comes after.
    std::function<std::shared_ptr<void>(const AppUninstallTarget& target, ScanUpdateHandler onUpdate)> scanUpdates;

    using PermissionRequest = std::function<bool(AppUninstallPermissionRequirement)>;
    using ItemFinished = std::function<void(const AppUninstallItem&, const std::optional<AppUninstallFailure>&)>;
    // Moves the items to the Trash one after another; onItemFinished hears each target handled.
    std::function<QCoro::Task<AppUninstallRunResult>(QList<AppUninstallItem> items, PermissionRequest requestPermission,
                                                     ItemFinished onItemFinished)>
        moveItemsToTrash;
};

} // namespace quaymark
