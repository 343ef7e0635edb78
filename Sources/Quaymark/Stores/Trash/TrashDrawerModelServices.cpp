#include "Stores/Trash/TrashDrawerModel.hpp"

#include "Freedesktop/FreedesktopTrashInfo.hpp"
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
#include <QThreadPool>

namespace quaymark {

namespace {

// Items listed from one Trash at most, and entries walked below one item for its size.
constexpr qsizetype kTrashDrawerMaximumListedItems = 20000;
constexpr int kTrashDrawerMaximumSizeWalkEntries = 20000;

QString trashDrawerInfoPath(const QString& filesFolder, const QString& name)
{
    return QDir(filesFolder).absoluteFilePath(QStringLiteral("../info/") + name + QStringLiteral(".trashinfo"));
}

// The logical size of a folder's content (links count with their own size, never followed); none
// past the walk's bound.
std::optional<qint64> trashDrawerFolderBytes(const QString& path)
{
    qint64 total = 0;
    int entries = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (++entries > kTrashDrawerMaximumSizeWalkEntries)
            return std::nullopt;
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || info.isFile())
            total += info.isSymLink() ? info.symLinkTarget().toUtf8().size() : info.size();
    }
    return total;
}

TrashItemsReadResult trashDrawerListFolders(const QStringList& folders)
{
    QList<TrashItem> items;
    for (const QString& folder : folders) {
        QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (items.size() >= kTrashDrawerMaximumListedItems)
                break;
            TrashItem item;
            item.url = QUrl::fromLocalFile(entry.absoluteFilePath());
            item.name = entry.fileName();
            item.isDirectory = entry.isDir() && !entry.isSymLink();
            item.bytes = item.isDirectory ? trashDrawerFolderBytes(entry.absoluteFilePath()) : std::optional(entry.size());
            item.modificationDate = entry.lastModified().toUTC();
            QFile info(trashDrawerInfoPath(folder, entry.fileName()));
            if (info.open(QIODevice::ReadOnly)) {
                if (const auto parsed = platform::FreedesktopTrashInfo::parse(info.read(platform::FreedesktopTrashInfo::maximumBytes)))
                    if (parsed->deletionDate.isValid())
                        item.deletedAt = parsed->deletionDate.toUTC();
            }
            items.append(std::move(item));
        }
    }
    return TrashItemsReadResult::items(std::move(items));
}

} // namespace

TrashDrawerModel::Services TrashDrawerModel::defaultServices(AppState& state)
{
    Services services;
    services.items = [userTrash = state.trashDirectory()](const FullDiskAccessSnapshot&) {
        return trashDrawerListFolders(TrashService::directories(false, {}, userTrash.isEmpty() ? TrashService::userTrashDirectory() : userTrash));
    };
    services.restore = [](const TrashItem& item) { return TrashService::restore(item); };
    services.deletePermanently = [](const TrashItem& item) { return TrashService::deletePermanently(item); };
    services.emptyTrash = [&state](std::function<void(TrashCommandResult)> done) { state.emptyTrashFolders(std::move(done)); };
    services.background = [](std::function<std::function<void()>()> work) {
        QThreadPool::globalInstance()->start([work = std::move(work)] {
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
            restoring ? QuaymarkL10n::string(QStringLiteral("trash.restore.error.message"),
                                             QStringLiteral("Finder could not restore this item to its original location. "
                                                            "Open Trash in Finder to check it."))
                      : QuaymarkL10n::string(QStringLiteral("trash.delete.error.message"),
                                             QStringLiteral("The item may have changed or be in use. Refresh Trash and try again.")));
        alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
        state.runAlert(alert);
    };
    return services;
}

} // namespace quaymark
