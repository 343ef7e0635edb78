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
    if (m_run.isDeleting)
        return Screen::deleting;
    if (m_run.didCompleteDeletion)
        return Screen::complete;
    if (!m_run.items.isEmpty())
        return Screen::list;
    return m_isScanning ? Screen::scanning : Screen::empty;
}

QList<AppUninstallItem> AppUninstallConfirmationModel::selectedItems() const
{
    return m_run.selectedItems();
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
    return int(std::count_if(m_run.items.begin(), m_run.items.end(), [](const AppUninstallItem& item) { return item.risk == AppUninstallRisk::certain; }));
}

int AppUninstallConfirmationModel::possibleCount() const
{
    return int(std::count_if(m_run.items.begin(), m_run.items.end(), [](const AppUninstallItem& item) { return item.risk == AppUninstallRisk::possible; }));
}

bool AppUninstallConfirmationModel::isAllSelected() const
{
    return !m_run.items.isEmpty() && m_run.selectedIDs.size() == m_run.items.size();
}

QString AppUninstallConfirmationModel::byteText(const std::optional<qint64>& bytes)
{
    if (!bytes)
        return QuaymarkL10n::string(QStringLiteral("common.unknownSize"), QStringLiteral("Unknown Size"));
    return FinderDrawerPreviewText::byteCountText(*bytes);
}

QString AppUninstallConfirmationModel::headerSizeText() const
{
    if (m_run.isDeleting)
        return QuaymarkL10n::string(QStringLiteral("uninstall.inProgress"), QStringLiteral("Uninstalling"));
    if (m_run.didCompleteDeletion)
        return QuaymarkL10n::string(QStringLiteral("uninstall.complete"), QStringLiteral("Uninstall Complete"));
    if (m_isScanning && m_run.items.isEmpty())
        return QuaymarkL10n::string(QStringLiteral("uninstall.scanning"), QStringLiteral("Scanning"));
    return byteText(byteTotal(selectedItems()));
}

std::optional<QString> AppUninstallConfirmationModel::failureMessage(const QString& itemID) const
{
    for (const AppUninstallFailure& failure : m_run.failures)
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
    m_run.items.clear();
    m_run.selectedIDs.clear();
    m_run.failures.clear();
    m_scanStatus = preparingToScanText();
    m_scannedTarget.reset();
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::applyScanUpdate(const AppUninstallScanUpdate& update)
{
    // The ids whose selection the user changed from their default.
    QSet<QString> overridden;
    for (const AppUninstallItem& item : std::as_const(m_run.items))
        if (m_run.selectedIDs.contains(item.id) != item.defaultSelected)
            overridden.insert(item.id);
    const QSet<QString> previous = m_run.selectedIDs;

    m_run.items = update.items;
    m_scanStatus = update.status;
    if (update.target)
        m_scannedTarget = update.target;
    if (update.isFinished)
        m_isScanning = false;
    m_run.selectedIDs.clear();
    for (const AppUninstallItem& item : std::as_const(m_run.items)) {
        const bool selected = overridden.contains(item.id) ? previous.contains(item.id) : item.defaultSelected;
        if (selected)
            m_run.selectedIDs.insert(item.id);
    }
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::toggleSelection(const QString& id)
{
    if (!m_run.selectedIDs.remove(id))
        m_run.selectedIDs.insert(id);
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::toggleAllSelection()
{
    if (isAllSelected()) {
        m_run.selectedIDs.clear();
    } else {
        m_run.selectedIDs.clear();
        for (const AppUninstallItem& item : std::as_const(m_run.items))
            m_run.selectedIDs.insert(item.id);
    }
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::beginRun()
{
    m_run.begin();
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::itemFinished(const AppUninstallItem& handled, const std::optional<AppUninstallFailure>& failure)
{
    m_run.itemFinished(handled, failure);
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::endRun(const QList<AppUninstallFailure>& failures)
{
    m_run.end(failures, m_existsAtPath);
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::stopRun()
{
    m_run.stop();
    Q_EMIT changed();
}

void AppUninstallConfirmationModel::failRun(const AppUninstallFailure& failure)
{
    m_run.fail(failure);
    Q_EMIT changed();
}

} // namespace quaymark
