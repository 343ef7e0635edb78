#include "Stores/Trash/TrashDrawerModel.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Trash/TrashItemActions.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>

namespace quaymark {

TrashDrawerModel::Services TrashDrawerModel::defaultServices(AppState& state)
{
    Services services;
    // The Trash folders of this user only; the program's wiring adds the volumes' and the file manager.
    services.items = [userTrash = state.trashDirectory()](const FullDiskAccessSnapshot& snapshot) {
        TrashService::ReadSources read;
        if (!userTrash.isEmpty())
            read.userTrash = userTrash;
        return TrashService::items(snapshot, read);
    };
    services.restore = [](const TrashItem& item) { return TrashService::restore(item); };
    services.deletePermanently = [](const TrashItem& item) { return TrashService::deletePermanently(item); };
    services.emptyTrash = [&state](std::function<void(TrashCommandResult)> done,
                                   std::function<void(const TrashEmptyProgress&)> progress) {
        state.emptyTrashFolders(std::move(done), std::move(progress));
    };
    services.background = [](std::function<std::function<void()>()> work) {
        SerialQueue::runConcurrently([work = std::move(work)] {
            std::function<void()> step = work();
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
        });
    };
    services.fullDiskAccessSnapshot = [] { return FullDiskAccessSnapshotStore::shared().snapshot(); };
    // The Trash folders are read and changed directly; the file manager's permissions matter only
    // while the simulated permission state keeps the Trash unreadable.
    services.permissions = [&state](Operation operation) -> QList<QuaymarkPermission> {
        if (!state.isTrashInfoUnavailable())
            return {};
        const QuaymarkPermission finder =
            QuaymarkPermission::automation(QStringLiteral("com.apple.finder"), QStringLiteral("Finder"));
        switch (operation) {
        case Operation::emptyTrash:
            return {finder};
        case Operation::restore:
            return {QuaymarkPermission::accessibility(), finder};
        case Operation::deletePermanently:
            return {QuaymarkPermission::fullDiskAccess()};
        }
        return {};
    };
    services.showFailure = [&state](bool restoring) {
        QMessageBox alert;
        alert.setIcon(QMessageBox::Warning);
        alert.setText(restoring ? QuaymarkL10n::string(QStringLiteral("trash.restore.error"), QStringLiteral("Couldn’t Put Back Item"))
                                : QuaymarkL10n::string(QStringLiteral("trash.delete.error"), QStringLiteral("Couldn’t Delete Item")));
        alert.setInformativeText(
            restoring ? QuaymarkDesktopWords::text(QStringLiteral("trash.restore.error.message"),
                                                   QStringLiteral("Finder could not restore this item to its original location. "
                                                                  "Open Trash in Finder to check it."),
                                                   QStringLiteral("This item could not be put back to its original location. "
                                                                  "Open the Trash in {fileManager} to check it."))
                      : QuaymarkL10n::string(QStringLiteral("trash.delete.error.message"),
                                             QStringLiteral("The item may have changed or be in use. Refresh Trash and try again.")));
        alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
        state.runAlert(alert);
    };
    return services;
}

} // namespace quaymark
