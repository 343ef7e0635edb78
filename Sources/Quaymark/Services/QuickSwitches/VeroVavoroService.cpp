#include "Services/QuickSwitches/VeroVavoroService.hpp"

#include "Foundation/ConcurrentWork.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/Shell.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QMessageBox>
#include <QTimer>

namespace quaymark {

namespace {

VeroVavoroService*& sharedService()
{
    static VeroVavoroService* service = nullptr;
    return service;
}

} // namespace

VeroVavoroService::VeroVavoroService(std::shared_ptr<VeroVavoroEnvironment> environment, const Clock& clock,
                                     NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_environment(environment ? std::move(environment) : std::make_shared<VeroVavoroEnvironment>())
    , m_clock(clock)
    , m_items(VeroVavoroItem::catalog())
    , m_presentAlert(messageBoxPresenter())
{
    for (VeroVavoroKind kind : allVeroVavoroKinds)
        m_states.insert(kind, VeroVavoroState{});
    notifications.observe(externalStateDidChange, this, [self = QPointer<VeroVavoroService>(this)](const Notification&) {
        // A later turn on the main thread, as the observer's task is.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->refresh(true);
        });
    });
}

VeroVavoroService::~VeroVavoroService()
{
    if (sharedService() == this)
        sharedService() = nullptr;
}

VeroVavoroService* VeroVavoroService::shared()
{
    return sharedService();
}

void VeroVavoroService::setShared(VeroVavoroService* service)
{
    sharedService() = service;
}

QCoro::Task<std::expected<SwitchStatusValue, VeroVavoroError>> VeroVavoroService::currentStatus(
    VeroVavoroKind kind, std::shared_ptr<const VeroVavoroEnvironment> environment)
{
    return VeroVavoroSwitches::currentStatus(kind, std::move(environment));
}

QCoro::Task<std::optional<VeroVavoroError>> VeroVavoroService::set(VeroVavoroKind kind, bool isOn,
                                                                  std::shared_ptr<const VeroVavoroEnvironment> environment)
{
    return VeroVavoroSwitches::set(kind, isOn, std::move(environment));
}

VeroVavoroState VeroVavoroService::stateFrom(const std::expected<SwitchStatusValue, VeroVavoroError>& read,
                                             const VeroVavoroEnvironment& environment)
{
    VeroVavoroState state;
    state.isLoading = false;
    state.isBusy = false;
    if (read) {
        state.isOn = read->isOn;
        state.isAvailable = read->isAvailable;
        state.info = read->info;
        // A failed read keeps its switch: the service is there and may answer later.
        state.isOffered = read->isAvailable || !environment.shellSwitchesFromDesktop;
    } else {
        state.isOn = false;
        state.isAvailable = false;
        state.errorMessage = read.error().description();
    }
    return state;
}

void VeroVavoroService::publish()
{
    Q_EMIT statesChanged();
}

void VeroVavoroService::refresh(bool force)
{
    if (m_refreshRunning) {
        if (force)
            m_needsForcedRefresh = true;
        return;
    }
    if (!force && m_lastRefresh && m_clock.monotonic() - *m_lastRefresh < refreshThrottle)
        return;
    QList<VeroVavoroKind> kinds;
    for (const VeroVavoroItem& item : m_items) {
        kinds.append(item.kind);
        VeroVavoroState& state = m_states[item.kind];
        state.isLoading = true;
        state.errorMessage.reset();
    }
    publish();
    m_refreshRunning = true;
    loadAll(QPointer<VeroVavoroService>(this), std::move(kinds));
}

QCoro::Task<void> VeroVavoroService::loadAll(QPointer<VeroVavoroService> self, QList<VeroVavoroKind> kinds)
{
    using Status = std::expected<SwitchStatusValue, VeroVavoroError>;
    const std::shared_ptr<const VeroVavoroEnvironment> environment = self->m_environment;
    // Every read starts at once. Those that are one blocking job each run side by side within one
    // pool job, which wakes the main thread once for all of them instead of once a read; the
    // others wait on the pool or in the script runner as their own tasks.
    const auto count = static_cast<size_t>(kinds.size());
    std::vector<std::function<Status()>> blocking;
    std::vector<size_t> blockingAt;
    std::vector<std::optional<QCoro::Task<Status>>> reads(count);
    for (size_t i = 0; i < count; ++i) {
        if (std::function<Status()> read = VeroVavoroSwitches::blockingRead(kinds[qsizetype(i)], environment)) {
            blocking.push_back(std::move(read));
            blockingAt.push_back(i);
        } else {
            reads[i].emplace(currentStatus(kinds[qsizetype(i)], environment));
        }
    }
    std::vector<std::optional<Status>> read(count);
    if (!blocking.empty()) {
        std::function<std::vector<Status>()> job = [blocking = std::move(blocking)] {
            std::vector<std::optional<Status>> done(blocking.size());
            forEachConcurrently(
                int(blocking.size()), [&](int i) { done[size_t(i)] = blocking[size_t(i)](); }, int(blocking.size()) - 1, Shell::priority);
            std::vector<Status> statuses;
            statuses.reserve(done.size());
            for (std::optional<Status>& status : done)
                statuses.push_back(std::move(*status));
            return statuses;
        };
        Shell::PoolJob<std::vector<Status>> waiting(std::move(job));
        std::vector<Status> statuses = co_await waiting;
        for (size_t k = 0; k < statuses.size(); ++k)
            read[blockingAt[k]] = std::move(statuses[k]);
    }
    for (size_t i = 0; i < count; ++i)
        if (reads[i])
            read[i] = co_await std::move(*reads[i]);
    QList<std::pair<VeroVavoroKind, VeroVavoroState>> results;
    results.reserve(kinds.size());
    for (size_t i = 0; i < count; ++i)
        results.append(std::make_pair(kinds[qsizetype(i)], stateFrom(*read[i], *environment)));
    if (!self)
        co_return;
    for (auto& [kind, state] : results) {
        const VeroVavoroState current = self->m_states.value(kind);
        // A change under way keeps its busy flag and the state it asked for; its own result
        // replaces this read when it ends.
        if (current.isBusy) {
            state.isBusy = true;
            state.isOn = current.isOn;
        }
        self->m_states.insert(kind, state);
    }
    // Finished before it is announced, so observers see no load running.
    self->m_lastRefresh = self->m_clock.monotonic();
    self->m_refreshRunning = false;
    self->publish();
    if (self->m_needsForcedRefresh) {
        self->m_needsForcedRefresh = false;
        self->refresh(true);
    }
}

void VeroVavoroService::refreshUnoffered()
{
    if (m_unofferedReadRunning) {
        m_needsUnofferedRead = true;
        return;
    }
    QList<VeroVavoroKind> kinds;
    for (const VeroVavoroItem& item : m_items)
        if (!m_states.value(item.kind).isOffered)
            kinds.append(item.kind);
    if (kinds.isEmpty())
        return;
    m_unofferedReadRunning = true;
    unofferedReadTask(QPointer<VeroVavoroService>(this), std::move(kinds));
}

QCoro::Task<void> VeroVavoroService::unofferedReadTask(QPointer<VeroVavoroService> self, QList<VeroVavoroKind> kinds)
{
    const std::shared_ptr<const VeroVavoroEnvironment> environment = self->m_environment;
    QList<std::pair<VeroVavoroKind, VeroVavoroState>> results;
    for (const VeroVavoroKind kind : std::as_const(kinds)) {
        const std::expected<SwitchStatusValue, VeroVavoroError> read = co_await currentStatus(kind, environment);
        results.append(std::make_pair(kind, stateFrom(read, *environment)));
    }
    if (!self)
        co_return;
    self->m_unofferedReadRunning = false;
    bool changed = false;
    for (const auto& [kind, state] : std::as_const(results)) {
        const VeroVavoroState current = self->m_states.value(kind);
        // A full refresh or a change since then told more than this read.
        if (current.isOffered || current.isBusy || current.isLoading || current == state)
            continue;
        self->m_states.insert(kind, state);
        changed = true;
    }
    if (changed)
        self->publish();
    if (self->m_needsUnofferedRead) {
        self->m_needsUnofferedRead = false;
        self->refreshUnoffered();
    }
}

bool VeroVavoroService::servedByDesktopShell(VeroVavoroKind kind, const VeroVavoroEnvironment& environment)
{
    return environment.shellSwitchesFromDesktop && VeroVavoroSwitches::isServedByDesktop(kind, environment);
}

void VeroVavoroService::toggle(VeroVavoroKind kind)
{
    // The desktop's own Dock and top bar settings need no automation of System Events.
    if ((kind == VeroVavoroKind::autohideDock || kind == VeroVavoroKind::autohideMenuBar) && servedByDesktopShell(kind, *m_environment)) {
        performToggle(kind);
        return;
    }
    switch (kind) {
    case VeroVavoroKind::darkMode:
    case VeroVavoroKind::autohideMenuBar:
        requestSystemEventsAutomation(title(kind), [self = QPointer<VeroVavoroService>(this), kind] {
            if (self)
                self->refreshAndToggle(kind);
        });
        return;
    case VeroVavoroKind::autohideDock:
        if (m_environment->dockAutoHideSetter) {
            performToggle(kind);
            return;
        }
        requestSystemEventsAutomation(title(kind), [self = QPointer<VeroVavoroService>(this), kind] {
            if (self)
                self->refreshAndToggle(kind);
        });
        return;
    case VeroVavoroKind::keyboardScreenCleanMode:
        if (m_states.contains(kind) && m_states.value(kind).isOn) {
            performToggle(kind);
            return;
        }
        requestCleanModeAccessibility();
        return;
    default:
        performToggle(kind);
        return;
    }
}

void VeroVavoroService::performToggle(VeroVavoroKind kind)
{
    const auto found = m_states.constFind(kind);
    if (found == m_states.cend() || !found->isAvailable || found->isBusy)
        return;
    performSet(kind, !found->isOn);
}

void VeroVavoroService::performSet(VeroVavoroKind kind, bool isOn)
{
    const auto found = m_states.find(kind);
    if (found == m_states.end() || !found->isAvailable || found->isBusy)
        return;
    found->isOn = isOn;
    found->isLoading = false;
    found->isBusy = true;
    found->errorMessage.reset();
    publish();
    performSetTask(QPointer<VeroVavoroService>(this), kind, isOn);
}

QCoro::Task<void> VeroVavoroService::performSetTask(QPointer<VeroVavoroService> self, VeroVavoroKind kind, bool isOn)
{
    if (!self)
        co_return;
    const std::shared_ptr<const VeroVavoroEnvironment> environment = self->m_environment;
    if (kind == VeroVavoroKind::autohideDock && environment->isSystemDockDisabled && environment->isSystemDockDisabled()) {
        const bool restored = environment->restoreSystemDock && environment->restoreSystemDock();
        if (!restored) {
            const std::expected<SwitchStatusValue, VeroVavoroError> read = co_await currentStatus(kind, environment);
            const VeroVavoroState reread = stateFrom(read, *environment);
            if (!self)
                co_return;
            self->m_states.insert(kind, reread);
            self->publish();
            self->showDockFailure(QuaymarkL10n::text(QLatin1String("settings.systemDock.restoreFailed"),
                                                     QLatin1String("Couldn't restore the system Dock. Please try again.")));
            co_return;
        }
    }
    const std::optional<VeroVavoroError> failure = co_await set(kind, isOn, environment);
    const std::expected<SwitchStatusValue, VeroVavoroError> read = co_await currentStatus(kind, environment);
    VeroVavoroState reread = stateFrom(read, *environment);
    if (!self)
        co_return;
    if (failure)
        reread.errorMessage = failure->description();
    self->m_states.insert(kind, reread);
    self->publish();
    if (failure)
        self->showFailureAlert(self->title(kind), failure->description());
}

void VeroVavoroService::refreshAndToggle(VeroVavoroKind kind)
{
    const auto found = m_states.find(kind);
    if (found != m_states.end()) {
        if (found->isBusy)
            return;
        found->isBusy = true;
    }
    publish();
    refreshAndToggleTask(QPointer<VeroVavoroService>(this), kind);
}

QCoro::Task<void> VeroVavoroService::refreshAndToggleTask(QPointer<VeroVavoroService> self, VeroVavoroKind kind)
{
    const std::shared_ptr<const VeroVavoroEnvironment> environment = self->m_environment;
    const std::expected<SwitchStatusValue, VeroVavoroError> read = co_await currentStatus(kind, environment);
    if (!self)
        co_return;
    self->m_states.insert(kind, stateFrom(read, *environment));
    self->publish();
    if (!read) {
        self->showFailureAlert(self->title(kind), read.error().description());
        co_return;
    }
    self->performToggle(kind);
}

void VeroVavoroService::refreshDockAutoHide()
{
    const VeroVavoroKind kind = VeroVavoroKind::autohideDock;
    const auto found = m_states.find(kind);
    if (found != m_states.end() && found->isBusy)
        return;
    const quint64 generation = ++m_dockRefreshGeneration;
    if (found != m_states.end())
        found->isLoading = true;
    publish();
    dockReadTask(QPointer<VeroVavoroService>(this), generation);
}

QCoro::Task<void> VeroVavoroService::dockReadTask(QPointer<VeroVavoroService> self, quint64 generation)
{
    if (!self)
        co_return;
    const std::shared_ptr<const VeroVavoroEnvironment> environment = self->m_environment;
    VeroVavoroState state;
    if (servedByDesktopShell(VeroVavoroKind::autohideDock, *environment)) {
        // The desktop's own dock (plank, GNOME's dock, an Xfce panel), as the quick switch reads it.
        const std::expected<SwitchStatusValue, VeroVavoroError> read = co_await currentStatus(VeroVavoroKind::autohideDock, environment);
        state = stateFrom(read, *environment);
    } else {
        const QString domain = QStringLiteral("com.apple.dock");
        const QString key = QStringLiteral("autohide");
        state.isOn = co_await Shell::boolDefaults(domain, key, false);
        state.isAvailable = true;
        state.isLoading = false;
    }
    if (!self || generation != self->m_dockRefreshGeneration || self->m_states.value(VeroVavoroKind::autohideDock).isBusy)
        co_return;
    self->m_states.insert(VeroVavoroKind::autohideDock, state);
    self->publish();
}

void VeroVavoroService::setDockAutoHide(bool on)
{
    if (m_environment->dockAutoHideSetter || servedByDesktopShell(VeroVavoroKind::autohideDock, *m_environment)) {
        performSet(VeroVavoroKind::autohideDock, on);
        return;
    }
    requestSystemEventsAutomation(QuaymarkL10n::text(QStringLiteral("settings.systemDock"), QStringLiteral("System Dock")),
                                  [self = QPointer<VeroVavoroService>(this), on] {
                                      if (self)
                                          self->performSet(VeroVavoroKind::autohideDock, on);
                                  });
}

void VeroVavoroService::requestSystemEventsAutomation(const QString& featureName, std::function<void()> action)
{
    PermissionFlowCoordinator* coordinator = m_environment->permissionFlow.data();
    if (!coordinator) {
        action();
        return;
    }
    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = {QuaymarkPermission::automation(AppleScript::systemEventsBundle, QStringLiteral("System Events"))};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen(nullptr));
    request.action = std::move(action);
    coordinator->setPendingRequest(std::move(request));
    coordinator->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

void VeroVavoroService::requestCleanModeAccessibility()
{
    const VeroVavoroKind kind = VeroVavoroKind::keyboardScreenCleanMode;
    auto action = [self = QPointer<VeroVavoroService>(this), kind] {
        if (self)
            self->performToggle(kind);
    };
    PermissionFlowCoordinator* coordinator = m_environment->permissionFlow.data();
    if (!coordinator) {
        action();
        return;
    }
    PermissionActionRequest request;
    request.featureName = title(kind);
    request.permissions = {QuaymarkPermission::accessibility()};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen(nullptr));
    request.action = std::move(action);
    coordinator->setPendingRequest(std::move(request));
    coordinator->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

QString VeroVavoroService::title(VeroVavoroKind kind) const
{
    for (const VeroVavoroItem& item : m_items) {
        if (item.kind == kind)
            return item.title;
    }
    return QuaymarkL10n::text(QStringLiteral("veroVavoro.fallbackTitle"), QStringLiteral("Switch"));
}

void VeroVavoroService::showFailureAlert(const QString& title, const QString& message)
{
    if (!m_presentAlert)
        return;
    const QString heading =
        QuaymarkL10n::format(QStringLiteral("veroVavoro.failure.title"), QStringLiteral("Couldn’t change %@"), title);
    m_presentAlert(heading, message);
}

void VeroVavoroService::showDockFailure(const QString& message)
{
    showFailureAlert(QuaymarkL10n::text(QStringLiteral("settings.systemDock"), QStringLiteral("System Dock")), message);
}

VeroVavoroService::AlertPresenter VeroVavoroService::messageBoxPresenter()
{
    return [](const QString& title, const QString& message) {
        auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::NoButton);
        box->setInformativeText(message);
        box->setText(title);
        box->addButton(QuaymarkL10n::text(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->adjustSize();
        QuaymarkWindowStyle::bringToFront(box, QuaymarkWindowStyle::interactionScreen(nullptr));
        box->open(); // modal without a nested event loop
    };
}

} // namespace quaymark
