#include "Models/AppUninstall/AppUninstallRunState.hpp"

namespace quaymark {

namespace {

// The item and everything listed inside its folder.
bool isWithinUninstallPath(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

} // namespace

QList<AppUninstallItem> AppUninstallRunState::selectedItems() const
{
    QList<AppUninstallItem> selected;
    for (const AppUninstallItem& item : items)
        if (selectedIDs.contains(item.id))
            selected.append(item);
    return selected;
}

QSet<QString> AppUninstallRunState::defaultSelection() const
{
    QSet<QString> selected;
    for (const AppUninstallItem& item : items)
        if (item.defaultSelected)
            selected.insert(item.id);
    return selected;
}

void AppUninstallRunState::begin()
{
    isDeleting = true;
    completedCount = 0;
    failures.clear();
}

void AppUninstallRunState::remove(const QSet<QString>& ids)
{
    items.removeIf([&](const AppUninstallItem& item) { return ids.contains(item.id); });
    selectedIDs.subtract(ids);
    failures.removeIf([&](const AppUninstallFailure& failure) { return ids.contains(failure.id); });
}

void AppUninstallRunState::itemFinished(const AppUninstallItem& handled, const std::optional<AppUninstallFailure>& failure)
{
    ++completedCount;
    if (failure) {
        // At most one failure per item.
        failures.removeIf([&](const AppUninstallFailure& earlier) { return earlier.id == failure->id; });
        failures.append(*failure);
        return;
    }
    QSet<QString> removed;
    for (const AppUninstallItem& item : std::as_const(items))
        if (item.id == handled.id || isWithinUninstallPath(item.path, handled.path))
            removed.insert(item.id);
    remove(removed);
}

void AppUninstallRunState::end(const QList<AppUninstallFailure>& endFailures, const ExistsAtPath& existsAtPath)
{
    failures = endFailures;
    isDeleting = false;
    if (endFailures.isEmpty()) {
        didCompleteDeletion = true;
        return;
    }
    if (existsAtPath) {
        QSet<QString> failed;
        for (const AppUninstallFailure& failure : endFailures)
            failed.insert(failure.id);
        // Only what is really gone leaves: an item inside a folder whose move failed was never moved.
        QSet<QString> gone;
        for (const AppUninstallItem& item : std::as_const(items))
            if (selectedIDs.contains(item.id) && !failed.contains(item.id) && !existsAtPath(item.path))
                gone.insert(item.id);
        remove(gone);
    }
    selectedIDs = defaultSelection();
}

void AppUninstallRunState::fail(const AppUninstallFailure& failure)
{
    failures = {failure};
    isDeleting = false;
}

} // namespace quaymark
