#pragma once

#include "Models/AppUninstall/AppUninstallFailure.hpp"
#include "Models/AppUninstall/AppUninstallItem.hpp"
#include "Models/AppUninstall/AppUninstallRunState.hpp"
#include "Models/AppUninstall/AppUninstallScanUpdate.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// The uninstall window's state and its rules: the found items as the latest scan update gave
// them, the user's selection carried from update to update, the failures of the latest run and
// the flags that pick what the window shows. No display needed. Main thread.
class AppUninstallConfirmationModel final : public QObject {
    Q_OBJECT
public:
    enum class Screen { scanning, list, empty, deleting, complete };

    // Whether anything is still at an item's path (a dangling link counts as present).
    using ExistsAtPath = AppUninstallRunState::ExistsAtPath;

    explicit AppUninstallConfirmationModel(ExistsAtPath existsAtPath, QObject* parent = nullptr);

    const QList<AppUninstallItem>& items() const { return m_run.items; }
    const QSet<QString>& selectedIDs() const { return m_run.selectedIDs; }
    const QList<AppUninstallFailure>& failures() const { return m_run.failures; }
    bool isScanning() const { return m_isScanning; }
    bool isDeleting() const { return m_run.isDeleting; }
    bool didCompleteDeletion() const { return m_run.didCompleteDeletion; }
    int deletingCompletedCount() const { return m_run.completedCount; }
    const QString& scanStatus() const { return m_scanStatus; }
    const QUuid& scanToken() const { return m_scanToken; }
    bool showsListTopFade() const { return m_showsListTopFade; }
    void setShowsListTopFade(bool shows);

    Screen screen() const;
    QList<AppUninstallItem> selectedItems() const;
    static std::optional<qint64> byteTotal(const QList<AppUninstallItem>& items);
    int certainCount() const;
    int possibleCount() const;
    bool isAllSelected() const;
    static QString byteText(const std::optional<qint64>& bytes);
    QString headerSizeText() const;
    // For an application its package manager owns, the command that removes it, as shown to the
    // user (arguments with blanks quoted); none otherwise.
    std::optional<QString> removeCommandText() const;
    // The message of the item's failure in the latest run; none without one.
    std::optional<QString> failureMessage(const QString& itemID) const;
    bool canMoveToTrash() const { return !m_isScanning && !m_run.isDeleting && !selectedItems().isEmpty(); }
    bool canToggleAll() const { return !m_isScanning && !m_run.isDeleting; }

    // Scan Again: a new token; the scan restarts from nothing.
    void rescan();
    // The start of a scan: scanning, nothing listed, selected or failed.
    void resetForScan();
    // One update of the scan: the whole list replaced, the user's own choices kept for the items
    // still listed, every other item at its default.
    void applyScanUpdate(const AppUninstallScanUpdate& update);

    void toggleSelection(const QString& id);
    void toggleAllSelection();

    // The run: started, one target handled, ended with its failures, or stopped early.
    void beginRun();
    void itemFinished(const AppUninstallItem& item, const std::optional<AppUninstallFailure>& failure);
    // Items selected for the run that are gone from disk leave the list; the rest stay (and are
    // selected by their default again). Without failures the window completes.
    void endRun(const QList<AppUninstallFailure>& failures);
    void stopRun();
    void failRun(const AppUninstallFailure& failure);

Q_SIGNALS:
    void changed();

private:
    ExistsAtPath m_existsAtPath;
    AppUninstallRunState m_run;
    bool m_isScanning = true;
    QString m_scanStatus;
    QUuid m_scanToken = QUuid::createUuid();
    bool m_showsListTopFade = false;
    std::optional<AppUninstallTarget> m_scannedTarget;
};

} // namespace quaymark
