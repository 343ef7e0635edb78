#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Models/Trash/TrashItem.hpp"
#include "Services/Trash/TrashDrawerContent.hpp"
#include "Services/Trash/TrashService.hpp"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AppState;
class PermissionActionContext;
class PermissionFlowCoordinator;

// The observable state behind the Trash drawer: the listed items, how far loading got, whether a
// command runs, the inline confirmation asked for and the permission card. Reading the Trash and
// every command run off the main thread; at most one read is applied and one command runs at a
// time, and a command that does not answer within its time-out ends failed. Emptying reports how
// far it got, and each item it removes starts its time-out again. Main thread.
class TrashDrawerModel final : public QObject, public TrashDrawerContent {
    Q_OBJECT
public:
    using LoadState = TrashDrawerLoadState;
    using Confirmation = TrashDrawerConfirmation;
    enum class Operation { emptyTrash, restore, deletePermanently };

    // What the model reads and acts through; an entry left empty takes its default.
    struct Services {
        // Blocking: run off the main thread.
        std::function<TrashItemsReadResult(const FullDiskAccessSnapshot&)> items;
        std::function<TrashRestoreOutcome(const TrashItem&)> restore;
        // Put Back telling, from its thread, the bytes it copied of an item going to another file
        // system; none: `restore` alone, without progress.
        std::function<TrashRestoreOutcome(const TrashItem&, std::function<void(qint64 copied, qint64 total)> progress)>
            restoreWithProgress;
        std::function<TrashItemActionResult(const TrashItem&)> deletePermanently;
        // Empties the Trash and answers once, on the main thread, telling how far it got before
        // (default: the central state's command).
        std::function<void(std::function<void(TrashCommandResult)> done, std::function<void(const TrashEmptyProgress&)> progress)>
            emptyTrash;
        // Runs `work` off the main thread, then the step it returns on the main thread.
        std::function<void(std::function<std::function<void()>()> work)> background;
        std::function<FullDiskAccessSnapshot()> fullDiskAccessSnapshot;
        // The permissions an operation needs (default: none while the Trash is readable).
        std::function<QList<QuaymarkPermission>(Operation)> permissions;
        // The permission gate (default: the central state's; none runs the action at once).
        std::shared_ptr<PermissionFlowCoordinator> permissionFlow;
        // Shows that Put Back (restoring) or deleting failed, with why Put Back was refused when
        // that is known (default: a warning alert).
        std::function<void(bool restoring, const std::optional<TrashPutBackRefusal>& refusal)> showFailure;
        // Times the commands (none: a Qt scheduler of the model's own).
        Scheduler* scheduler = nullptr;
        std::optional<Duration> commandTimeout; // default: the central state's plus 5 s
    };
    // The central state's command time-out plus the time its worker needs to report.
    static Duration defaultCommandTimeout();
    // The real readers and actions of this desktop's Trash, over the given state.
    static Services defaultServices(AppState& state);
    // What the Put Back alert says for a refusal (none: the general text).
    static QString putBackFailureMessage(const std::optional<TrashPutBackRefusal>& refusal);

    explicit TrashDrawerModel(AppState& state, QObject* parent = nullptr);
    TrashDrawerModel(AppState& state, Services services, QObject* parent = nullptr);
    ~TrashDrawerModel() override;

    AppState& state() const { return m_state; }
    const QList<TrashItem>& items() const { return m_items; }
    const std::optional<Confirmation>& confirmation() const { return m_confirmation; }
    const std::optional<QUrl>& finderPermissionLinkURL() const { return m_finderPermissionLinkURL; }
    bool isVisible() const { return m_isVisible; }
    bool isReading() const { return m_isReading; }
    // How far the emptying under way got; none before its first count and while nothing is emptied.
    const std::optional<TrashEmptyProgress>& emptyProgress() const { return m_emptyProgress; }
    // While Put Back copies an item to another file system: the bytes copied of how many.
    struct CopyProgress {
        qint64 copied = 0;
        qint64 total = 0;
        bool operator==(const CopyProgress&) const = default;
    };
    const std::optional<CopyProgress>& restoreProgress() const { return m_restoreProgress; }
    // The byte total of the items; none when a size is unknown or the sum overflows.
    std::optional<QString> summaryText() const;

    // Set by the view: asks for a confirmation, or withdraws it (none).
    void setConfirmation(std::optional<Confirmation> confirmation);

    // TrashDrawerContent
    LoadState loadState() const override { return m_loadState; }
    qsizetype itemCount() const override { return m_items.size(); }
    bool showsPreview() const override;
    bool showsFinderPermission() const override { return m_showsFinderPermission; }
    bool isBusy() const override { return m_isBusy; }
    bool hasConfirmation() const override { return m_confirmation.has_value(); }
    void setVisible(bool visible) override { m_isVisible = visible; }
    void prepareForFirstShow() override;
    void pause() override;
    void refresh() override;
    void showTrashList() override;
    void showFinderPermissionCard(std::optional<QUrl> linkFolderURL) override;

    // The confirming step of emptying: acts only while the confirmation is `all`.
    void emptyTrash();
    // Put Back; needs no confirmation.
    void restore(const TrashItem& item);
    // The confirming step of deleting: acts only while the confirmation names this item.
    void deleteItem(const TrashItem& item);

Q_SIGNALS:
    // Any published value changed.
    void changed();

private:
    void setItems(QList<TrashItem> items);
    void setLoadState(LoadState state);
    void setBusy(bool busy);
    void cancelRead();
    void applyRead(const TrashItemsReadResult& result);
    void requestPermissions(Operation operation, const QString& featureName,
                            QList<QuaymarkPermission> permissions, bool automaticResume,
                            std::function<void(std::shared_ptr<PermissionActionContext>)> action);
    void performEmptyTrash();
    void finishEmptyTrash(quint64 command, TrashCommandResult result);
    void emptyTrashProgressed(quint64 command, const TrashEmptyProgress& progress);
    void perform(const TrashItem& item, bool restoring, std::shared_ptr<PermissionActionContext> context);
    void finishAction(quint64 command, const TrashItem& item, bool restoring, const TrashRestoreOutcome& outcome);
    void restoreProgressed(quint64 command, const TrashItem& item, CopyProgress progress);
    // Starts the time-out of a command; a command that answers after it is dropped.
    void armCommandTimeout(quint64 command, std::function<void()> onTimeout);
    void showFailure(bool restoring, const std::optional<TrashPutBackRefusal>& refusal = std::nullopt);
    void notifyContentChanged();
    // Emits changed, or, while a batch of assignments runs, once at its end.
    void announceChange();
    int m_changeBatchDepth = 0;
    bool m_changePending = false;

    AppState& m_state;
    Services m_services;
    std::unique_ptr<Scheduler> m_ownScheduler;
    QList<TrashItem> m_items;
    LoadState m_loadState = LoadState::loading;
    bool m_isBusy = false;
    std::optional<Confirmation> m_confirmation;
    bool m_showsFinderPermission = false;
    std::optional<QUrl> m_finderPermissionLinkURL;
    bool m_isVisible = false;
    bool m_isReading = false;
    quint64 m_readGeneration = 0;
    quint64 m_commandGeneration = 0;
    ScheduledTask m_commandTimeout;
    std::optional<TrashEmptyProgress> m_emptyProgress;
    std::optional<CopyProgress> m_restoreProgress;
};

} // namespace quaymark
