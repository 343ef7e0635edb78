#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"

#include "Platform/Accessibility/AccessibilitySwitch.hpp"

#include "Foundation/PoolAwaitable.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"
#include "Services/Permissions/Automation/TCCPermissionReader.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/PermissionGuideService.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"
#include "Services/Permissions/Settings/SystemSettingsWatchLoops.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <coroutine>
#include <vector>

namespace quaymark {

namespace {

template <typename R>
using OnPool = PoolAwaitable<R>;

constexpr int utilityPriority = 0;
constexpr int userInitiatedPriority = 2;

// The desktops' own settings programs, by bundle identifier.
bool isSettingsProgram(const QString& bundleIdentifier)
{
    static const QSet<QString> identifiers{SettingsPermissionsController::systemSettingsBundleIdentifier,
                                           QStringLiteral("org.gnome.Settings"), QStringLiteral("gnome-control-center"),
                                           QStringLiteral("org.kde.systemsettings"), QStringLiteral("systemsettings")};
    return identifiers.contains(bundleIdentifier);
}

} // namespace

// Coroutines waiting for the sampling that runs; resumed when it ends.
struct SettingsPermissionsController::InFlight {
    std::vector<std::coroutine_handle<>> waiters;

    struct Join {
        InFlight& flight;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { flight.waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    static void finish(std::shared_ptr<InFlight>& slot)
    {
        const std::shared_ptr<InFlight> done = std::move(slot);
        slot.reset();
        for (std::coroutine_handle<> handle : done->waiters)
            handle.resume();
    }
};

SettingsPermissionsController::SettingsPermissionsController(SettingsView& view, Dependencies dependencies)
    : QObject(&view)
    , m_view(view)
    , m_deps(std::move(dependencies))
    , m_fullDiskAccessGate(m_deps.fullDiskAccessGate)
    , m_fullDiskAccessStore(m_deps.fullDiskAccessStore)
    , m_screenRecordingGate(m_deps.screenRecordingGate)
    , m_screenRecordingStore(m_deps.screenRecordingStore)
    , m_backgroundActivity(m_deps.backgroundActivity)
    , m_guide(m_deps.guide)
    , m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("SettingsPermissionsController"));
    if (!m_deps.coordinator)
        m_deps.coordinator = view.state().permissionFlow();
    if (!m_deps.readAutomationStatuses)
        m_deps.readAutomationStatuses = [](const QStringList& targets) { return TCCPermissionReader::automationStatuses(targets); };
    if (!m_deps.prepareTarget)
        m_deps.prepareTarget = [](QString target) { return AutomationPermissionProcessProbe::prepareTargetForUserAction(std::move(target)); };
    if (!m_deps.refreshTarget)
        m_deps.refreshTarget = [](QString target) { return AutomationPermissionProcessProbe::refreshWithoutLaunching(std::move(target)); };
    static QtScheduler fallbackScheduler;
    Scheduler& scheduler = m_deps.scheduler ? *m_deps.scheduler : fallbackScheduler;
    SystemSettingsWatchLoops::Refreshes refreshes;
    refreshes.fullDiskAccess = [this] { return fullDiskAccessLoopRefresh(); };
    refreshes.automation = [this] { return refreshStoredAutomationStatuses(false); };
    refreshes.screenRecording = [this] { return screenRecordingLoopRefresh(); };
    m_loops = new SystemSettingsWatchLoops(scheduler, std::move(refreshes), this);
    if (m_deps.accessibilitySwitch)
        connect(m_deps.accessibilitySwitch.get(), &platform::AccessibilitySwitch::changed, this,
                &SettingsPermissionsController::refreshPermissionSnapshot);
    connectView();
}

SettingsPermissionsController::~SettingsPermissionsController()
{
    *m_alive = false;
}

SettingsPermissionsController* SettingsPermissionsController::of(const SettingsView& view)
{
    return view.findChild<SettingsPermissionsController*>(QString(), Qt::FindDirectChildrenOnly);
}

PermissionFlowCoordinator* SettingsPermissionsController::coordinator() const
{
    return m_deps.coordinator.get();
}

void SettingsPermissionsController::connectView()
{
    connect(&m_view, &SettingsView::shown, this, [this] {
        refreshPermissionSnapshot();
        runBackgroundActivityCheck();
        updateWatching();
        updatePageTasks();
    });
    // The guide may go before the window (at the program's end the window closes last).
    connect(&m_view, &SettingsView::hidden, this, [this, guide = QPointer<PermissionGuideService>(m_guide)] {
        updatePageTasks();
        if (guide)
            guide->stopWatching();
    });
    connect(&m_view, &SettingsView::programBecameActive, this, [this] {
        updateWatching();
        if (isPermissionsPageShown())
            refreshPermissionPageStatus();
        else
            refreshPermissionSnapshot();
    });
    connect(&m_view, &SettingsView::applicationLaunchedOrActivated, this, [this](const QString& bundleIdentifier) {
        updateWatching();
        m_icons.remove(bundleIdentifier);
        m_installedTargets.remove(bundleIdentifier);
        if (!isPermissionsPageShown() || !TCCPermissionReader::automationTargetBundleIdentifiers().contains(bundleIdentifier))
            return;
        AutomationPermissionProcessProbe::cache().invalidate(bundleIdentifier);
        refreshStoredAutomationStatuses(false);
    });
    // The page may change through the view or its navigation; a rebuilt page is no new visit.
    connect(&m_view, &SettingsView::selectedCategoryChanged, this, [this] { updatePageTasks(); });
    connect(&m_view.navigation(), &SettingsNavigationState::selectedCategoryChanged, this, [this] { updatePageTasks(); });
    connect(&m_view, &SettingsView::pageShown, this, [this] { updatePageTasks(); });
    if (m_fullDiskAccessStore)
        connect(m_fullDiskAccessStore, &FullDiskAccessSnapshotStore::effectiveStateChanged, this,
                [this] { refreshPermissionSnapshot(); });
    if (m_screenRecordingStore)
        connect(m_screenRecordingStore, &ScreenRecordingSnapshotStore::effectiveStateChanged, this,
                [this] { refreshPermissionSnapshot(); });
    if (coordinator()) {
        auto lastTarget = std::make_shared<std::optional<QString>>();
        connect(coordinator(), &PermissionFlowCoordinator::presentationChanged, this, [this, lastTarget] {
            refreshPermissionSnapshot();
            const auto& presentation = coordinator()->presentation();
            const std::optional<QString> target = presentation ? presentation->scrollTargetID() : std::nullopt;
            if (target != *lastTarget) {
                *lastTarget = target;
                scrollToPermission(target);
            }
        });
    }
    if (m_deps.workspace) {
        connect(m_deps.workspace.get(), &platform::Workspace::applicationActivated, this, [this] { updateWatching(); });
        connect(m_deps.workspace.get(), &platform::Workspace::applicationDeactivated, this, [this] { updateWatching(); });
        connect(m_deps.workspace.get(), &platform::Workspace::applicationTerminated, this, [this] { updateWatching(); });
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusWindowChanged, this, [this] { updateWatching(); });
        connect(app, &QGuiApplication::applicationStateChanged, this, [this] { updateWatching(); });
    }
}

void SettingsPermissionsController::updatePageTasks()
{
    const bool active = m_view.isVisible() && isPermissionsPageShown();
    if (active == m_pageTasksActive)
        return;
    m_pageTasksActive = active;
    if (!active) {
        m_loops->stop();
        return;
    }
    // Every row reads as loading until the page's status was read again.
    m_hasLoadedStoredAutomationStatuses = false;
    Q_EMIT changed();
    scrollToPermission(coordinator() && coordinator()->presentation() ? coordinator()->presentation()->scrollTargetID()
                                                                       : std::nullopt);
    // The page's status first, then the watching while the settings program is in front.
    [](SettingsPermissionsController* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        co_await self->refreshPermissionPageStatus();
        if (*alive && self->m_pageTasksActive) {
            self->updateWatching();
            self->m_loops->start();
        }
    }(this, m_alive);
}

bool SettingsPermissionsController::isPermissionsPageShown() const
{
    return m_view.selectedCategory() == SettingsCategory::permissions;
}

bool SettingsPermissionsController::isProgramActive() const
{
    if (m_deps.isProgramActive)
        return m_deps.isProgramActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool SettingsPermissionsController::isSystemSettingsFrontmost() const
{
    if (m_deps.isSimulatedSystemSettingsActive && m_deps.isSimulatedSystemSettingsActive())
        return true;
    if (!m_deps.workspace)
        return false;
    const auto front = m_deps.workspace->frontmostApplication();
    return front && isSettingsProgram(front->bundleIdentifier);
}

void SettingsPermissionsController::updateWatching()
{
    m_loops->setSystemSettingsFrontmost(isSystemSettingsFrontmost());
}

SettingsPermissionSnapshot::Sources SettingsPermissionsController::snapshotSources() const
{
    SettingsPermissionSnapshot::Sources sources;
    if (m_deps.accessibilitySwitch)
        sources.isAccessibilityTrusted = [accessibilitySwitch = m_deps.accessibilitySwitch] {
            return accessibilitySwitch->isOn().value_or(false);
        };
    else
        sources.isAccessibilityTrusted = [accessibility = m_deps.accessibility] {
            return accessibility && accessibility->isProcessTrusted();
        };
    sources.appBackgroundActivity = [service = QPointer<AppBackgroundActivityService>(m_backgroundActivity)] {
        return service ? toTCCPermissionStatus(service->permissionStatus()) : TCCPermissionStatus::unknown;
    };
    // Looked up once per window (the workspace caches its icons): a refresh reads memory only.
    auto* self = const_cast<SettingsPermissionsController*>(this);
    sources.isInstalled = [self](const QString& id) {
        if (self->m_installedTargets.contains(id))
            return true;
        if (self->m_icons.contains(id))
            return false;
        const bool installed = self->m_deps.workspace && self->m_deps.workspace->applicationPath(id).has_value();
        if (installed)
            self->m_installedTargets.insert(id);
        return installed;
    };
    sources.icon = [self](const QString& id) {
        if (const auto found = self->m_icons.constFind(id); found != self->m_icons.cend())
            return *found;
        QImage image;
        if (self->m_deps.workspace) {
            const QString owner = id == systemEventsBundleIdentifier ? systemSettingsBundleIdentifier : id;
            if (const auto path = self->m_deps.workspace->applicationPath(owner))
                image = self->m_deps.workspace->icon(*path);
        }
        self->m_icons.insert(id, image);
        return image;
    };
    return sources;
}

void SettingsPermissionsController::refreshPermissionSnapshot()
{
    const FullDiskAccessEffectiveState fullDiskAccess =
        m_fullDiskAccessStore ? m_fullDiskAccessStore->effectiveState() : FullDiskAccessEffectiveState::unavailable;
    const ScreenRecordingEffectiveState screenRecording =
        m_screenRecordingStore ? m_screenRecordingStore->effectiveState() : ScreenRecordingEffectiveState::unavailable;
    QList<AutomationPermissionTarget> preferred;
    if (coordinator() && coordinator()->presentation())
        preferred = coordinator()->presentation()->automationTargets;
    SettingsPermissionSnapshot snapshot =
        SettingsPermissionSnapshot::current(fullDiskAccess, screenRecording, m_storedAutomationStatuses, preferred, snapshotSources());
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT changed();
}

void SettingsPermissionsController::recheckFlow(bool resume)
{
    if (coordinator() && coordinator()->pendingRequest())
        coordinator()->refresh(false,
                               resume ? PermissionFlowCoordinator::CheckIntent::resumeAction
                                      : PermissionFlowCoordinator::CheckIntent::presentationOnly,
                               std::nullopt);
}

QCoro::Task<void> SettingsPermissionsController::refreshFullDiskAccessStatus()
{
    if (!m_fullDiskAccessGate) {
        refreshPermissionSnapshot();
        co_return;
    }
    if (m_fullDiskAccessInFlight) {
        const std::shared_ptr<InFlight> flight = m_fullDiskAccessInFlight;
        co_await InFlight::Join{*flight};
        co_return;
    }
    m_fullDiskAccessInFlight = std::make_shared<InFlight>();
    const std::shared_ptr<bool> alive = m_alive;
    const FullDiskAccessSnapshot snapshot = co_await m_fullDiskAccessGate->refreshAndSnapshot(true);
    if (!*alive)
        co_return;
    if (m_fullDiskAccessStore)
        m_fullDiskAccessStore->apply(snapshot);
    m_view.state().updateFullDiskAccessSnapshot(snapshot);
    if (coordinator() && coordinator()->pendingRequest())
        coordinator()->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, snapshot);
    refreshPermissionSnapshot();
    InFlight::finish(m_fullDiskAccessInFlight);
}

QCoro::Task<void> SettingsPermissionsController::refreshScreenRecordingStatus()
{
    if (!m_screenRecordingGate)
        co_return;
    if (m_screenRecordingInFlight) {
        const std::shared_ptr<InFlight> flight = m_screenRecordingInFlight;
        co_await InFlight::Join{*flight};
        co_return;
    }
    m_screenRecordingInFlight = std::make_shared<InFlight>();
    const std::shared_ptr<bool> alive = m_alive;
    const ScreenRecordingSnapshot snapshot = co_await m_screenRecordingGate->refreshFromFreshProcess();
    if (!*alive)
        co_return;
    if (m_screenRecordingStore)
        m_screenRecordingStore->apply(snapshot);
    InFlight::finish(m_screenRecordingInFlight);
}

QCoro::Task<void> SettingsPermissionsController::fullDiskAccessLoopRefresh()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await refreshFullDiskAccessStatus();
    if (*alive)
        refreshPermissionSnapshot();
}

QCoro::Task<void> SettingsPermissionsController::screenRecordingLoopRefresh()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await refreshScreenRecordingStatus();
    if (!*alive)
        co_return;
    recheckFlow(false);
    refreshPermissionSnapshot();
}

QCoro::Task<void> SettingsPermissionsController::refreshPermissionPageStatus()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await refreshStoredAutomationStatuses(true);
    if (!*alive)
        co_return;
    co_await refreshFullDiskAccessStatus();
    if (!*alive)
        co_return;
    co_await refreshScreenRecordingStatus();
    if (!*alive)
        co_return;
    recheckFlow(false);
    refreshPermissionSnapshot();
    co_await runBackgroundActivityCheck();
}

QCoro::Task<void> SettingsPermissionsController::runBackgroundActivityCheck()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (QPointer<AppBackgroundActivityService> service = m_backgroundActivity) {
        static_cast<void>(co_await service->checkHealth());
        if (!*alive)
            co_return;
    }
    refreshPermissionSnapshot();
}

QCoro::Task<void> SettingsPermissionsController::refreshStoredAutomationStatuses(bool prepareSystemEvents)
{
    if (m_isRefreshingAutomationStatuses)
        co_return;
    m_isRefreshingAutomationStatuses = true;
    const quint64 generation = ++m_automationStatusRefreshGeneration;
    const std::shared_ptr<bool> alive = m_alive;
    if (prepareSystemEvents) {
        static_cast<void>(co_await m_deps.prepareTarget(systemEventsBundleIdentifier));
        if (!*alive)
            co_return;
    }
    const QStringList targets = TCCPermissionReader::automationTargetBundleIdentifiers();
    std::function<QHash<QString, TCCPermissionStatus>()> read = [reader = m_deps.readAutomationStatuses, targets] {
        return reader(targets);
    };
    QHash<QString, TCCPermissionStatus> statuses = co_await OnPool<QHash<QString, TCCPermissionStatus>>(std::move(read), utilityPriority);
    if (!*alive)
        co_return;
    if (m_automationStatusRefreshGeneration == generation) {
        m_storedAutomationStatuses = std::move(statuses);
        m_hasLoadedStoredAutomationStatuses = true;
        refreshPermissionSnapshot();
    }
    m_isRefreshingAutomationStatuses = false;
    Q_EMIT changed();
}

void SettingsPermissionsController::requestAutomationPermission(const AutomationPermissionStatusItem& item)
{
    switch (item.status) {
    case PermissionDisplayStatus::granted:
    case PermissionDisplayStatus::denied:
    case PermissionDisplayStatus::needsRestart:
        openAutomationSettings();
        return;
    case PermissionDisplayStatus::notGranted:
    case PermissionDisplayStatus::unknown:
        break;
    }
    if (m_automationPermissionRequests.contains(item.id))
        return;
    m_automationPermissionRequests.insert(item.id);
    Q_EMIT changed();
    runAutomationRequest(item);
}

QCoro::Task<bool> SettingsPermissionsController::targetPrepared(AutomationPermissionStatusItem item)
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool prepared = co_await m_deps.prepareTarget(item.id);
    if (!*alive)
        co_return false;
    if (!prepared) {
        showAutomationPermissionRequestFailure(item.name);
        m_automationPermissionRequests.remove(item.id);
        Q_EMIT changed();
    }
    co_return prepared;
}

QCoro::Task<void> SettingsPermissionsController::runAutomationRequest(AutomationPermissionStatusItem item)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The prompt is the program's own window here: the program counts as active when the user
    // asked from it, also in the moment between the prompt closing and this window taking focus.
    const bool activeWhenAsked = isProgramActive();
    // Asked from the front, an allowed answer resumes the waiting action: a check that reads the
    // grant before the answer is back here resumes it too.
    const std::shared_ptr<void> resumeHold =
        activeWhenAsked && coordinator() ? coordinator()->holdResumeForAnswer() : nullptr;
    const bool prepared = co_await targetPrepared(item);
    if (!prepared)
        co_return;
    std::function<AutomationPermissionSystemStatus()> ask = [request = m_deps.requestAutomation, id = item.id] {
        return request ? request(id) : AutomationPermissionSystemStatus::unavailable;
    };
    const AutomationPermissionSystemStatus answer =
        co_await OnPool<AutomationPermissionSystemStatus>(std::move(ask), userInitiatedPriority);
    if (!*alive)
        co_return;
    auto& cache = AutomationPermissionProcessProbe::cache();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (answer) {
    case AutomationPermissionSystemStatus::allowed:
        cache.record(TCCPermissionStatus::allowed, item.id, now);
        break;
    case AutomationPermissionSystemStatus::denied:
        cache.record(TCCPermissionStatus::denied, item.id, now);
        break;
    case AutomationPermissionSystemStatus::needsConsent:
        cache.record(TCCPermissionStatus::notDetermined, item.id, now);
        break;
    case AutomationPermissionSystemStatus::unavailable:
        cache.invalidate(item.id);
        break;
    }
    co_await refreshStoredAutomationStatuses(false);
    if (!*alive)
        co_return;
    recheckFlow(answer == AutomationPermissionSystemStatus::allowed && (activeWhenAsked || isProgramActive()));
    if (answer == AutomationPermissionSystemStatus::denied)
        openAutomationSettings();
    else if (answer == AutomationPermissionSystemStatus::unavailable)
        showAutomationPermissionRequestFailure(item.name);
    m_automationPermissionRequests.remove(item.id);
    Q_EMIT changed();
}

void SettingsPermissionsController::refreshAutomationPermission(const AutomationPermissionStatusItem& item)
{
    if (m_automationPermissionRequests.contains(item.id))
        return;
    m_automationPermissionRequests.insert(item.id);
    Q_EMIT changed();
    runAutomationRefresh(item);
}

QCoro::Task<void> SettingsPermissionsController::runAutomationRefresh(AutomationPermissionStatusItem item)
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool prepared = co_await targetPrepared(item);
    if (!prepared)
        co_return;
    const TCCPermissionStatus status = co_await m_deps.refreshTarget(item.id);
    if (!*alive)
        co_return;
    // A batch that started before this read no longer applies.
    ++m_automationStatusRefreshGeneration;
    m_storedAutomationStatuses.insert(item.id, status);
    m_hasLoadedStoredAutomationStatuses = true;
    refreshPermissionSnapshot();
    recheckFlow(false);
    if (status == TCCPermissionStatus::unknown)
        openAutomationSettings();
    m_automationPermissionRequests.remove(item.id);
    Q_EMIT changed();
}

void SettingsPermissionsController::scrollToPermission(const std::optional<QString>& permissionID)
{
    if (!permissionID || !isPermissionsPageShown())
        return;
    QTimer::singleShot(0, this, [this, id = *permissionID] {
        if (isPermissionsPageShown())
            m_view.scrollToAnchor(id);
    });
}

void SettingsPermissionsController::openAutomationSettings()
{
    if (!m_deps.settingsPanes)
        return;
    // A failure to open is silent.
    [](std::shared_ptr<platform::SettingsPanes> panes) -> QCoro::Task<void> {
        static_cast<void>(co_await panes->open(automationPaneID));
    }(m_deps.settingsPanes);
}

void SettingsPermissionsController::showAutomationPermissionRequestFailure(const QString& appName)
{
    Q_EMIT automationRequestFailed(appName);
    if (m_deps.showRequestFailure) {
        m_deps.showRequestFailure(appName);
        return;
    }
    auto* alert = new QMessageBox(m_view.window());
    alert->setAttribute(Qt::WA_DeleteOnClose, true);
    alert->setObjectName(QStringLiteral("automationPermissionFailureAlert"));
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QuaymarkL10n::text(QStringLiteral("permission.automation.failure.title"),
                                      QStringLiteral("Couldn't Check Automation Permission")));
    alert->setInformativeText(QuaymarkL10n::format(
        QStringLiteral("permission.automation.failure.message"),
        QStringLiteral("Quaymark couldn't launch or connect to %@. Make sure the app opens normally, then try again."), appName));
    QPushButton* open =
        alert->addButton(QuaymarkL10n::text(QStringLiteral("common.openSettings"), QStringLiteral("Open Settings")), QMessageBox::AcceptRole);
    alert->addButton(QuaymarkL10n::text(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(open);
    connect(alert, &QMessageBox::buttonClicked, this, [this, alert](QAbstractButton* button) {
        if (alert->buttonRole(button) == QMessageBox::AcceptRole)
            openAutomationSettings();
    });
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

} // namespace quaymark
