#include "Stores/Trash/TrashDrawerModel.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Formatting.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace quaymark {

Duration TrashDrawerModel::defaultCommandTimeout()
{
    return AppState::trashCommandTimeout + seconds(5);
}

TrashDrawerModel::TrashDrawerModel(AppState& state, QObject* parent) : TrashDrawerModel(state, Services(), parent) {}

TrashDrawerModel::TrashDrawerModel(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
    Services defaults = defaultServices(state);
    auto fill = [](auto& entry, auto& fallback) {
        if (!entry)
            entry = std::move(fallback);
    };
    fill(m_services.items, defaults.items);
    fill(m_services.restore, defaults.restore);
    fill(m_services.deletePermanently, defaults.deletePermanently);
    fill(m_services.emptyTrash, defaults.emptyTrash);
    fill(m_services.background, defaults.background);
    fill(m_services.fullDiskAccessSnapshot, defaults.fullDiskAccessSnapshot);
    fill(m_services.permissions, defaults.permissions);
    fill(m_services.showFailure, defaults.showFailure);
    if (!m_services.permissionFlow)
        m_services.permissionFlow = state.permissionFlow();
    if (!m_services.scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_services.scheduler = m_ownScheduler.get();
    }
    if (!m_services.commandTimeout)
        m_services.commandTimeout = defaultCommandTimeout();
}

TrashDrawerModel::~TrashDrawerModel()
{
    m_commandTimeout.cancel();
}

bool TrashDrawerModel::showsPreview() const
{
    if (m_showsFinderPermission)
        return false;
    switch (m_loadState) {
    case LoadState::unavailable:
    case LoadState::failed:
        return false;
    case LoadState::loading:
        return m_state.trashInfo().itemCount > 0;
    case LoadState::ready:
        return !m_items.isEmpty();
    }
    return false;
}

std::optional<QString> TrashDrawerModel::summaryText() const
{
    qint64 total = 0;
    for (const TrashItem& item : m_items) {
        if (!item.bytes || *item.bytes < 0 || *item.bytes > std::numeric_limits<qint64>::max() - total)
            return std::nullopt;
        total += *item.bytes;
    }
    return Formatting::byteCount(total);
}

void TrashDrawerModel::announceChange()
{
    if (m_changeBatchDepth > 0) {
        m_changePending = true;
        return;
    }
    Q_EMIT changed();
}

void TrashDrawerModel::notifyContentChanged()
{
    if (contentDidChange)
        contentDidChange();
}

void TrashDrawerModel::setItems(QList<TrashItem> items)
{
    m_items = std::move(items);
    notifyContentChanged();
    announceChange();
}

void TrashDrawerModel::setLoadState(LoadState state)
{
    m_loadState = state;
    notifyContentChanged();
    announceChange();
}

void TrashDrawerModel::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    announceChange();
}

void TrashDrawerModel::setConfirmation(std::optional<Confirmation> confirmation)
{
    if (m_confirmation == confirmation)
        return;
    m_confirmation = std::move(confirmation);
    announceChange();
}

void TrashDrawerModel::showTrashList()
{
    m_showsFinderPermission = false;
    notifyContentChanged();
    announceChange();
}

void TrashDrawerModel::showFinderPermissionCard(std::optional<QUrl> linkFolderURL)
{
    m_finderPermissionLinkURL = std::move(linkFolderURL);
    m_showsFinderPermission = true;
    notifyContentChanged();
    announceChange();
}

void TrashDrawerModel::prepareForFirstShow()
{
    if (m_loadState == LoadState::loading && m_state.isTrashInfoUnavailable())
        setLoadState(LoadState::unavailable);
}

void TrashDrawerModel::cancelRead()
{
    // The read itself runs to its end in the background; its answer no longer matches.
    m_isReading = false;
    ++m_readGeneration;
}

void TrashDrawerModel::pause()
{
    m_isVisible = false;
    setConfirmation(std::nullopt);
    cancelRead();
}

void TrashDrawerModel::refresh()
{
    if (!m_isVisible || m_isBusy || m_isReading)
        return;
    const FullDiskAccessSnapshot snapshot = m_services.fullDiskAccessSnapshot();
    m_isReading = true;
    const quint64 generation = ++m_readGeneration;
    const QPointer<TrashDrawerModel> self(this);
    m_services.background([read = m_services.items, snapshot, self, generation]() -> std::function<void()> {
        TrashItemsReadResult result = read(snapshot);
        return [self, generation, result = std::move(result)] {
            if (!self || !self->m_isReading || self->m_readGeneration != generation)
                return;
            self->m_isReading = false;
            self->applyRead(result);
        };
    });
}

void TrashDrawerModel::applyRead(const TrashItemsReadResult& result)
{
    // A read sets several values: its observers see them once, together.
    ++m_changeBatchDepth;
    const auto announceOnce = qScopeGuard([this] {
        if (--m_changeBatchDepth == 0 && std::exchange(m_changePending, false))
            Q_EMIT changed();
    });
    if (const QList<TrashItem>* list = result.list()) {
        if (*list != m_items)
            setItems(*list);
        if (m_loadState != LoadState::ready)
            setLoadState(LoadState::ready);
        if (m_confirmation && m_confirmation->kind == Confirmation::Kind::item) {
            const QString id = m_confirmation->itemID;
            if (std::none_of(list->begin(), list->end(), [&](const TrashItem& item) { return item.id() == id; }))
                setConfirmation(std::nullopt);
        }
        if (list->isEmpty())
            setConfirmation(std::nullopt);
        return;
    }
    setLoadState(result.isUnavailable() ? LoadState::unavailable : LoadState::failed);
    setConfirmation(std::nullopt);
}

void TrashDrawerModel::requestPermissions(Operation operation, const QString& featureName,
                                          QList<QuaymarkPermission> permissions, bool automaticResume,
                                          std::function<void(std::shared_ptr<PermissionActionContext>)> action)
{
    (void)operation;
    auto context = PermissionActionContext::make();
    const QPointer<TrashDrawerModel> self(this);
    auto guarded = [self, action = std::move(action), context] {
        if (self)
            action(context);
    };
    const std::shared_ptr<PermissionFlowCoordinator>& flow = m_services.permissionFlow;
    if (!flow) {
        guarded();
        return;
    }
    PermissionActionRequest request;
    request.context = context;
    request.featureName = featureName;
    request.permissions = std::move(permissions);
    request.resumePolicy = automaticResume ? PermissionResumePolicy::automaticOnce : PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen());
    request.isStillValid = [] { return true; };
    request.onBlocked = [] {};
    request.action = std::move(guarded);
    flow->setPendingRequest(std::move(request));
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

void TrashDrawerModel::emptyTrash()
{
    if (m_isBusy || m_confirmation != Confirmation::all())
        return;
    setConfirmation(std::nullopt);
    requestPermissions(Operation::emptyTrash, QuaymarkL10n::string(QStringLiteral("trash.empty.help"), QStringLiteral("Empty Trash")),
                       m_services.permissions(Operation::emptyTrash), false,
                       [this](const std::shared_ptr<PermissionActionContext>&) { performEmptyTrash(); });
}

void TrashDrawerModel::armCommandTimeout(quint64 command, std::function<void()> onTimeout)
{
    const QPointer<TrashDrawerModel> self(this);
    m_commandTimeout = ScheduledTask(
        m_services.scheduler, m_services.scheduler->after(*m_services.commandTimeout, this,
                                                          [self, command, onTimeout = std::move(onTimeout)] {
                                                              if (self && self->m_isBusy && self->m_commandGeneration == command) {
                                                                  QuaymarkDiagnostics::error(
                                                                      QStringLiteral("A Trash command did not answer in time"));
                                                                  onTimeout();
                                                              }
                                                          }));
}

void TrashDrawerModel::performEmptyTrash()
{
    if (m_isBusy)
        return;
    cancelRead();
    setBusy(true);
    const quint64 command = ++m_commandGeneration;
    m_emptyProgress.reset();
    armCommandTimeout(command, [this, command] { finishEmptyTrash(command, TrashCommandResult::failed); });
    const QPointer<TrashDrawerModel> self(this);
    m_services.emptyTrash(
        [self, command](TrashCommandResult result) {
            if (self)
                self->finishEmptyTrash(command, result);
        },
        [self, command](const TrashEmptyProgress& progress) {
            if (self)
                self->emptyTrashProgressed(command, progress);
        });
}

void TrashDrawerModel::emptyTrashProgressed(quint64 command, const TrashEmptyProgress& progress)
{
    if (!m_isBusy || command != m_commandGeneration || m_emptyProgress == progress)
        return;
    // An item removed: the emptying goes on, and its time-out starts again.
    if (!m_emptyProgress || progress.removed > m_emptyProgress->removed)
        armCommandTimeout(command, [this, command] { finishEmptyTrash(command, TrashCommandResult::failed); });
    m_emptyProgress = progress;
    announceChange();
}

void TrashDrawerModel::finishEmptyTrash(quint64 command, TrashCommandResult result)
{
    // A late answer of a command that already timed out is dropped.
    if (!m_isBusy || command != m_commandGeneration)
        return;
    ++m_commandGeneration;
    m_commandTimeout.cancel();
    m_emptyProgress.reset();
    setBusy(false);
    m_state.handleEmptyTrashResult(result);
    if (result == TrashCommandResult::succeeded) {
        setItems({});
        setLoadState(LoadState::ready);
    }
    refresh();
}

void TrashDrawerModel::restore(const TrashItem& item)
{
    if (m_isBusy)
        return;
    requestPermissions(Operation::restore, QuaymarkL10n::string(QStringLiteral("trash.restore"), QStringLiteral("Put Back")),
                       m_services.permissions(Operation::restore), true,
                       [this, item](const std::shared_ptr<PermissionActionContext>&) { perform(item, true, nullptr); });
}

void TrashDrawerModel::deleteItem(const TrashItem& item)
{
    if (m_isBusy || !m_confirmation || !m_confirmation->isItem(item.id()))
        return;
    setConfirmation(std::nullopt);
    requestPermissions(Operation::deletePermanently,
                       QuaymarkL10n::string(QStringLiteral("trash.delete"), QStringLiteral("Delete Permanently")),
                       m_services.permissions(Operation::deletePermanently), false,
                       [this, item](std::shared_ptr<PermissionActionContext> context) { perform(item, false, std::move(context)); });
}

void TrashDrawerModel::perform(const TrashItem& item, bool restoring, std::shared_ptr<PermissionActionContext> context)
{
    (void)context;
    if (m_isBusy || !m_items.contains(item))
        return;
    setConfirmation(std::nullopt);
    cancelRead();
    setBusy(true);
    const quint64 command = ++m_commandGeneration;
    armCommandTimeout(command, [this, command, item, restoring] {
        finishAction(command, item, restoring, TrashItemActionResult::failed);
    });
    const QPointer<TrashDrawerModel> self(this);
    std::function<TrashRestoreOutcome(const TrashItem&)> act = m_services.restore;
    if (restoring && m_services.restoreWithProgress) {
        // Each whole per mille copied reaches the main thread, at most a thousand times.
        act = [restore = m_services.restoreWithProgress, self, command](const TrashItem& entry) {
            auto told = std::make_shared<qint64>(-1);
            return restore(entry, [self, command, entry, told](qint64 copied, qint64 total) {
                const qint64 step = total > 0 ? std::min<qint64>(copied, total) * 1000 / total : 0;
                if (step == *told)
                    return;
                *told = step;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, command, entry, copied, total] {
                        if (self)
                            self->restoreProgressed(command, entry, CopyProgress{copied, total});
                    },
                    Qt::QueuedConnection);
            });
        };
    }
    if (!restoring)
        act = [remove = m_services.deletePermanently](const TrashItem& entry) { return TrashRestoreOutcome(remove(entry)); };
    m_services.background([act = std::move(act), item, self, command, restoring]() -> std::function<void()> {
        const TrashRestoreOutcome outcome = act(item);
        return [self, command, item, restoring, outcome] {
            if (self)
                self->finishAction(command, item, restoring, outcome);
        };
    });
}

void TrashDrawerModel::restoreProgressed(quint64 command, const TrashItem& item, CopyProgress progress)
{
    if (!m_isBusy || command != m_commandGeneration || m_restoreProgress == progress)
        return;
    // More copied: the Put Back goes on, and its time-out starts again.
    if (!m_restoreProgress || progress.copied > m_restoreProgress->copied)
        armCommandTimeout(command, [this, command, item] { finishAction(command, item, true, TrashItemActionResult::failed); });
    m_restoreProgress = progress;
    announceChange();
}

void TrashDrawerModel::finishAction(quint64 command, const TrashItem& item, bool restoring, const TrashRestoreOutcome& outcome)
{
    const TrashItemActionResult result = outcome.result;
    if (!m_isBusy || command != m_commandGeneration)
        return;
    ++m_commandGeneration;
    m_commandTimeout.cancel();
    m_restoreProgress.reset();
    setBusy(false);
    switch (result) {
    case TrashItemActionResult::succeeded: {
        QList<TrashItem> rest = m_items;
        const QString id = item.id();
        rest.removeIf([&](const TrashItem& entry) { return entry.id() == id; });
        setItems(std::move(rest));
        m_state.refreshTrashInfoSoon();
        break;
    }
    case TrashItemActionResult::finderPermissionDenied:
        m_state.requestTrashDetailsPermission();
        break;
    case TrashItemActionResult::accessibilityPermissionDenied:
        requestPermissions(restoring ? Operation::restore : Operation::deletePermanently,
                           restoring ? QuaymarkL10n::string(QStringLiteral("trash.restore"), QStringLiteral("Put Back"))
                                     : QuaymarkL10n::string(QStringLiteral("trash.delete"), QStringLiteral("Delete Permanently")),
                           {QuaymarkPermission::accessibility()}, false,
                           [this, restoring](const std::shared_ptr<PermissionActionContext>&) { showFailure(restoring); });
        break;
    // No privacy permission guards the files here: a refused access is a failure to show.
    case TrashItemActionResult::fileAccessDenied:
    case TrashItemActionResult::failed:
        showFailure(restoring, outcome.refusal);
        break;
    }
    refresh();
}

void TrashDrawerModel::showFailure(bool restoring, const std::optional<TrashPutBackRefusal>& refusal)
{
    m_services.showFailure(restoring, refusal);
}

} // namespace quaymark
