#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Services/Finder/FinderDrawerMetadataService.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"
#include "Services/Finder/Operations/FinderDrawerSelectionSizeCalculator.hpp"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// The inspector's own state and its two loads: for one item the base metadata at once and the
// full metadata after a pause, for several items their total size (walked off the main thread).
// A new selection cancels the load of the old one; a late answer is dropped. Main thread only.
class FinderDrawerPreviewPaneState final : public QObject {
    Q_OBJECT
public:
    using Snapshot = FinderDrawerMetadataSnapshot;
    using SizeResult = FinderDrawerSelectionSizeResult;

    static constexpr Duration kMetadataDebounce = seconds(0.08);
    static constexpr Duration kRenameFocusDelay = seconds(0.06);
    static constexpr Duration kCopiedMarkDuration = seconds(1.2);

    struct Environment {
        Scheduler* scheduler = nullptr; // none: one of the program's own
        std::function<Snapshot(const FinderDrawerPreviewItem&)> baseSnapshot;
        // The full snapshot of the URL; the predicate tells the service when to give up.
        std::function<QCoro::Task<FinderDrawerMetadataResult<Snapshot>>(QUrl, FinderDrawerMetadataIsCancelled)> fullSnapshot;
        // Starts the size walk; the answer arrives on the main thread unless the flag was set first.
        std::function<FinderDrawerSelectionSizeCalculator::Cancellation(const QList<QUrl>&, QObject* context,
                                                                        std::function<void(SizeResult)>)>
            startSize;
    };

    // The service's snapshots and the calculator on the global pool.
    static Environment environment(FinderDrawerMetadataService& service, Scheduler* scheduler = nullptr);

    explicit FinderDrawerPreviewPaneState(Environment environment, QObject* parent = nullptr);
    ~FinderDrawerPreviewPaneState() override;

    // Shows the selection: starts the load of a new single item (or of new tags) or of a new
    // multiple selection; nothing for the same one, and no load for none.
    void setSelection(const FinderDrawerSelection& selection);
    const FinderDrawerSelection& selection() const { return m_selection; }

    // The snapshot drawn for the item: the stored one when it is the item's, else its base one.
    Snapshot shownSnapshot(const FinderDrawerPreviewItem& item) const;

    void loadMetadata(const FinderDrawerPreviewItem& item, bool skipsDebounce);
    void loadMultipleSelectionSize(const QList<FinderDrawerPreviewItem>& items);

    // Rename in place.
    void startRename(const FinderDrawerPreviewItem& item, const std::optional<Snapshot>& snapshot);
    // The new name to give the item, when it renames.
    std::optional<QString> commitRename(const FinderDrawerPreviewItem& item);
    void cancelRename();
    bool isEditingName(const FinderDrawerPreviewItem& item) const { return editingNameItemID == item.id; }

    // The copied mark of a path, held for 1.2 s from its own copy.
    void markCopied(const QString& path);
    // A new default application from the editor: the "Default App" row shows it.
    void updateDefaultApplicationName(const std::optional<QString>& name, const FinderDrawerPreviewItem& item);

    std::optional<Snapshot> snapshot;
    std::optional<QString> metadataErrorText;
    std::optional<QString> editingNameItemID;
    QString draftName;
    int renameFocusToken = 0;
    std::optional<QString> copiedPathID;
    std::optional<FinderDrawerMultipleSelectionSizeState> multipleSelectionSizeState;

    // The URLs full snapshots were asked for, in order (for the log and tests).
    QList<QUrl> requestedSnapshots;

Q_SIGNALS:
    // Anything the pane draws changed.
    void changed();
    // The rename field should take the focus (renameFocusToken went up).
    void renameFocusRequested();

private:
    QCoro::Task<void> fetchFull(FinderDrawerPreviewItem item, quint64 generation);
    void cancelMetadataLoad();
    void cancelSizeLoad();

    Environment m_environment;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    FinderDrawerSelection m_selection;
    QString m_singleLoadID;
    QString m_multipleLoadID;
    // Raised whenever the metadata load is cancelled; read by the service's workers.
    std::shared_ptr<std::atomic<quint64>> m_metadataGeneration = std::make_shared<std::atomic<quint64>>(0);
    ScheduledTask m_debounce;
    ScheduledTask m_renameFocus;
    FinderDrawerSelectionSizeCalculator::Cancellation m_sizeCancellation;
};

} // namespace quaymark
