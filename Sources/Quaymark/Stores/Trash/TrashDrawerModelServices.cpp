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

QString TrashDrawerModel::putBackFailureMessage(const std::optional<TrashPutBackRefusal>& refusal)
{
    using Reason = TrashPutBackRefusal::Reason;
    const QString original = refusal ? QDir::toNativeSeparators(refusal->originalPath) : QString();
    const QString folder = original.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(refusal->originalPath).path());
    const QString name = original.isEmpty() ? QString() : QFileInfo(refusal->originalPath).fileName();
    switch (refusal ? refusal->reason : Reason::unknown) {
    case Reason::originalFolderGone:
        if (!folder.isEmpty())
            return QuaymarkL10n::format(QStringLiteral("trash.restore.error.folderGone"),
                                        QStringLiteral("The folder it came from, %@, is gone and could not be made again."), folder);
        break;
    case Reason::otherFileSystem:
        if (!folder.isEmpty())
            return QuaymarkL10n::format(QStringLiteral("trash.restore.error.otherDisk"),
                                        QStringLiteral("The folder it came from, %@, is on another disk than the Trash, and "
                                                       "Put Back only moves items within one disk."),
                                        folder);
        break;
    case Reason::informationNotTrusted:
        return QuaymarkL10n::string(QStringLiteral("trash.restore.error.infoNotTrusted"),
                                    QStringLiteral("Its record of where it came from is a link or no plain file, so it is not trusted. "
                                                   "The item stays in the Trash."));
    case Reason::informationUnreadable:
        return QuaymarkL10n::string(QStringLiteral("trash.restore.error.infoUnreadable"),
                                    QStringLiteral("Its record of where it came from is missing or cannot be read. The item stays in "
                                                   "the Trash."));
    case Reason::nameTaken:
        if (!folder.isEmpty())
            return QuaymarkL10n::format(QStringLiteral("trash.restore.error.nameTaken"),
                                        QStringLiteral("An item named “%@” already exists in %@. Rename or move it, then try again."),
                                        name, folder);
        break;
    case Reason::placeInTrash:
        return QuaymarkL10n::string(QStringLiteral("trash.restore.error.inTrash"),
                                    QStringLiteral("Its record says it came from inside the Trash itself, so there is no place to put "
                                                   "it back to. The item stays in the Trash."));
    case Reason::accessDenied:
        if (!folder.isEmpty())
            return QuaymarkL10n::format(QStringLiteral("trash.restore.error.denied"),
                                        QStringLiteral("You don’t have permission to put it back into %@."), folder);
        break;
    case Reason::unknown:
        break;
    }
    return QuaymarkDesktopWords::text(QStringLiteral("trash.restore.error.message"),
                                      QStringLiteral("Finder could not restore this item to its original location. "
                                                     "Open Trash in Finder to check it."),
                                      QStringLiteral("This item could not be put back to its original location. "
                                                     "Open the Trash in {fileManager} to check it."));
}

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
    services.restoreWithProgress = [](const TrashItem& item, std::function<void(qint64, qint64)> progress) {
        TrashItemActionContext context{TrashService::actionDirectories(item), {}, {}, std::move(progress)};
        return TrashService::restore(item, context);
    };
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
    services.showFailure = [&state](bool restoring, const std::optional<TrashPutBackRefusal>& refusal) {
        QMessageBox alert;
        alert.setIcon(QMessageBox::Warning);
        alert.setText(restoring ? QuaymarkL10n::string(QStringLiteral("trash.restore.error"), QStringLiteral("Couldn’t Put Back Item"))
                                : QuaymarkL10n::string(QStringLiteral("trash.delete.error"), QStringLiteral("Couldn’t Delete Item")));
        alert.setInformativeText(restoring ? putBackFailureMessage(refusal)
                                           : QuaymarkL10n::string(QStringLiteral("trash.delete.error.message"),
                                                                  QStringLiteral("The item may have changed or be in use. Refresh Trash and try again.")));
        alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
        state.runAlert(alert);
    };
    return services;
}

} // namespace quaymark
