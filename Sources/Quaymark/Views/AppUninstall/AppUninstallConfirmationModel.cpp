#include "Views/AppUninstall/AppUninstallConfirmationModel.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"

#include <QHash>

namespace quaymark {

namespace {

QString preparingToScanText()
{
    return QuaymarkL10n::string(QStringLiteral("uninstall.scan.preparing"), QStringLiteral("Preparing to Scan"));
}

// The item and everything listed inside its folder.
bool uninstallPathIsWithin(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

} // namespace

AppUninstallConfirmationModel::AppUninstallConfirmationModel(ExistsAtPath existsAtPath, QObject* parent)
    : QObject(parent), m_existsAtPath(std::move(existsAtPath)), m_scanStatus(preparingToScanText())
{
}

void AppUninstallConfirmationModel::setShowsListTopFade(bool shows)
{
    if (m_showsListTopFade == shows)
        return;
    m_showsListTopFade = shows;
    Q_EMIT changed();
}

AppUninstallConfirmationModel::Screen AppUninstallConfirmationModel::screen() const
{
    if (m_isDeleting)
        return Screen::deleting;
    if (m_didCompleteDeletion)
        return Screen::complete;
    if (!m_items.isEmpty())
        return Screen::list;
    return m_isScanning ? Screen::scanning : Screen::empty;
}

QList<AppUninstallItem> AppUninstallConfirmationModel::selectedItems() const
{
    QList<AppUninstallItem> selected;
    for (const AppUninstallItem& item : m_items)
        if (m_selectedIDs.contains(item.id))
            selected.append(item);
    return selected;
}

std::optional<qint64> AppUninstallConfirmationModel::byteTotal(const QList<AppUninstallItem>& items)
{
    qint64 total = 0;
    for (const AppUninstallItem& item : items) {
        if (!item.byteCount)
            return std::nullopt;
        total += *item.byteCount;
    }
    return total;
}

int AppUninstallConfirmationModel::certainCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const AppUninstallItem& item) { return item.risk == AppUninstallRisk::certain; }));
}

int AppUninstallConfirmationModel::possibleCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const AppUninstallItem& item) { return item.risk == AppUninstallRisk::possible; }));
}

bool AppUninstallConfirmationModel::isAllSelected() const
{
    return !m_items.isEmpty() && m_selectedIDs.size() == m_items.size();
}

QString AppUninstallConfirmationModel::byteText(const std::optional<qint64>& bytes)
{
    if (!bytes)
        return QuaymarkL10n::string(QStringLiteral("common.unknownSize"), QStringLiteral("Unknown Size"));
    return FinderDrawerPreviewText::byteCountText(*bytes);
}

QString AppUninstallConfirmationModel::headerSizeText() const
{
    if (m_isDeleting)
        return QuaymarkL10n::string(QStringLiteral("uninstall.inProgress"), QStringLiteral("Uninstalling"));
    if (m_didCompleteDeletion)
        return QuaymarkL10n::string(QStringLiteral("uninstall.complete"), QStringLiteral("Uninstall Complete"));
    if (m_isScanning && m_items.isEmpty())
        return QuaymarkL10n::string(QStringLiteral("uninstall.scanning"), QStringLiteral("Scanning"));
    return byteText(byteTotal(selectedItems()));
}

std::optional<QString> AppUninstallConfirmationModel::failureMessage(const QString& itemID) const
{
    for (const AppUninstallFailure& failure : m_failures)
        if (failure.id == itemID)
            return failure.message;
    return std::nullopt;
}

std::optional<QString> AppUninstallConfirmationModel::removeCommandText() const
{
    if (!m_scannedTarget || !isPackageManaged(m_scannedTarget->installKind) || m_scannedTarget->removeCommand.isEmpty())
        return std::nullopt;
    QStringList shown;
    for (const QString& argument : m_scannedTarget->removeCommand)
        shown << (argument.contains(u' ') || argument.isEmpty() ? u'\'' + argument + u'\'' : argument);
    return shown.join(u' ');
}

void AppUninstallConfirmationModel::rescan()
{
    m_scanToken = QUuid::createUuid();
    resetForScan();
}

void AppUninstallConfirmationModel::resetForScan()
{
    m_isScanning = true;
    m_items.clear();
    m_selectedIDs.clear();
    m_failures.clear();
    m_scanStatus = preparingToScanText();
    m_scannedTarget.reset();
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::applyScanUpdate(const AppUninstallScanUpdate& update)
{
    // The ids whose selection the user changed from their default.
    QSet<QString> overridden;
    for (const AppUninstallItem& item : std::as_const(m_items))
        if (m_selectedIDs.contains(item.id) != item.defaultSelected)
            overridden.insert(item.id);
    const QSet<QString> previous = m_selectedIDs;

    m_items = update.items;
    m_scanStatus = update.status;
    if (update.target)
        m_scannedTarget = update.target;
    if (update.isFinished)
        m_isScanning = false;
    m_selectedIDs.clear();
    for (const AppUninstallItem& item : std::as_const(m_items)) {
        const bool selected = overridden.contains(item.id) ? previous.contains(item.id) : item.defaultSelected;
        if (selected)
            m_selectedIDs.insert(item.id);
    }
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::toggleSelection(const QString& id)
{
    if (!m_selectedIDs.remove(id))
        m_selectedIDs.insert(id);
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::toggleAllSelection()
{
    if (isAllSelected()) {
        m_selectedIDs.clear();
    } else {
        m_selectedIDs.clear();
        for (const AppUninstallItem& item : std::as_const(m_items))
            m_selectedIDs.insert(item.id);
    }
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::beginRun()
{
    m_isDeleting = true;
    m_deletingCompletedCount = 0;
    m_failures.clear();
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::removeItems(const QSet<QString>& ids)
{
    m_items.removeIf([&](const AppUninstallItem& item) { return ids.contains(item.id); });
    m_selectedIDs.subtract(ids);
    m_failures.removeIf([&](const AppUninstallFailure& failure) { return ids.contains(failure.id); });
}

void AppUninstallConfirmationModel::itemFinished(const AppUninstallItem& handled, const std::optional<AppUninstallFailure>& failure)
{
    ++m_deletingCompletedCount;
    if (failure) {
        // At most one failure per item.
        m_failures.removeIf([&](const AppUninstallFailure& earlier) { return earlier.id == failure->id; });
        m_failures.append(*failure);
    } else {
        QSet<QString> removed;
        for (const AppUninstallItem& item : std::as_const(m_items))
            if (item.id == handled.id || uninstallPathIsWithin(item.path, handled.path))
                removed.insert(item.id);
        removeItems(removed);
    }
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::endRun(const QList<AppUninstallFailure>& failures)
{
    m_failures = failures;
    m_isDeleting = false;
    if (failures.isEmpty()) {
        m_didCompleteDeletion = true;
        Q_EMIT changed();
        return;
    }
    QSet<QString> failed;
    for (const AppUninstallFailure& failure : failures)
        failed.insert(failure.id);
    // Only what is really gone leaves: an item inside a folder whose move failed was never moved.
    QSet<QString> gone;
    for (const AppUninstallItem& item : std::as_const(m_items))
        if (m_selectedIDs.contains(item.id) && !failed.contains(item.id) && m_existsAtPath && !m_existsAtPath(item.path))
            gone.insert(item.id);
    removeItems(gone);
    m_selectedIDs.clear();
    for (const AppUninstallItem& item : std::as_const(m_items))
        if (item.defaultSelected)
            m_selectedIDs.insert(item.id);
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::stopRun()
{
    m_isDeleting = false;
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::failRun(const AppUninstallFailure& failure)
{
    m_failures = {failure};
    m_isDeleting = false;
    Q_EMIT changed();
}

} // namespace quaymark
