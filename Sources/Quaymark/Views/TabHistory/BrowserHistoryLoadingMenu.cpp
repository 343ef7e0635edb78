#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Views/TabHistory/BrowserHistoryMenuAlert.hpp"

#include <QAction>

namespace quaymark {

namespace {

QString historyMenuTitle()
{
    return QuaymarkL10n::string(QStringLiteral("browser.history"), QStringLiteral("History"));
}

QString historyUnavailableTitle()
{
    return QuaymarkL10n::string(QStringLiteral("browser.history.unavailable.title"), QStringLiteral("History Menu Unavailable"));
}

std::shared_ptr<const BrowserHistoryMenuEnvironment>& configuredHistoryEnvironment()
{
    static std::shared_ptr<const BrowserHistoryMenuEnvironment> environment =
        std::make_shared<const BrowserHistoryMenuEnvironment>();
    return environment;
}

} // namespace

// --- environment ---------------------------------------------------------------------------------

BrowserHistoryMenuSnapshotStore* BrowserHistoryMenuEnvironment::resolvedStore() const
{
    return store ? store : BrowserHistoryMenuSnapshotStore::shared();
}

bool BrowserHistoryMenuEnvironment::fullDiskAccessEffective() const
{
    if (isFullDiskAccessEffective)
        return isFullDiskAccessEffective();
    return FullDiskAccessSnapshotStore::shared().effectiveState() == FullDiskAccessEffectiveState::effective;
}

void BrowserHistoryMenuEnvironment::alert(const QString& title, const QString& message) const
{
    if (showAlert)
        showAlert(title, message);
    else
        BrowserHistoryMenuAlert::show(title, message);
}

// --- the loading menu ----------------------------------------------------------------------------

BrowserHistoryLoadingMenu::BrowserHistoryLoadingMenu(Context context, const QString& title, QWidget* parent)
    : BrowserHistoryMenuMirror(title, parent)
    , m_context(std::move(context))
    , m_parentItem(menuAction())
{
    if (!m_context.environment)
        m_context.environment = BrowserHistoryMenuFactory::configuredEnvironment();
    setBeforeAction(m_context.environment->armPanelActionProtection);
}

void BrowserHistoryLoadingMenu::loadContents()
{
    beginLoad();
}

void BrowserHistoryLoadingMenu::beginLoad()
{
    if (m_isLoading || m_hasInstalledSnapshot)
        return;
    const BrowserHistoryMenuEnvironment& environment = *m_context.environment;
    if (!m_context.isAccessCurrent() || !environment.fullDiskAccessEffective() || !m_context.isAccessibilityTrusted) {
        showPermissionAction();
        return;
    }
    BrowserHistoryMenuSnapshotStore* store = environment.resolvedStore();
    if (!store) {
        apply(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
        return;
    }
    m_isLoading = true;
    QPointer<BrowserHistoryLoadingMenu> self(this);
    store->request(m_context.appID, m_context.pid, BrowserHistoryTaskPriority::userInitiated,
                   [self](const BrowserHistoryMenuLoadResult& result) {
                       if (!self)
                           return;
                       self->m_isLoading = false;
                       self->apply(result);
                   });
}

void BrowserHistoryLoadingMenu::apply(const BrowserHistoryMenuLoadResult& result)
{
    if (!m_context.isAccessCurrent() || (!result && result.error() == BrowserHistoryMenuFailure::permissionRequired)) {
        showPermissionAction();
        return;
    }
    if (!result) {
        showUnavailableAction(QuaymarkL10n::format(
            QStringLiteral("browser.history.readFailure"),
            QStringLiteral("Quaymark couldn't read %@'s current History menu. Make sure the browser is still running, then "
                           "open the context menu again."),
            m_context.appName));
        return;
    }
    const BrowserHistoryMenuSnapshot snapshot = *result;
    m_hasInstalledSnapshot = true;
    if (m_parentItem) {
        m_parentItem->setText(snapshot.root.title);
        m_parentItem->setEnabled(snapshot.root.isEnabled);
    }
    setTitle(snapshot.root.title);
    clearMirroredItems();
    QPointer<BrowserHistoryLoadingMenu> self(this);
    add(snapshot.root.children, [self, snapshot](const BrowserHistoryMenuNode& node) {
        if (self)
            self->perform(node, snapshot);
    });
}

void BrowserHistoryLoadingMenu::perform(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot)
{
    const auto environment = m_context.environment;
    if (!m_context.isAccessCurrent()) {
        if (m_context.requestProgramAccess)
            m_context.requestProgramAccess();
        else
            BrowserHistoryMenuFactory::presentPermissionPage(*environment);
        return;
    }
    BrowserHistoryMenuSnapshotStore* store = environment->resolvedStore();
    if (!store)
        return;
    // Reported even when the context menu has closed meanwhile, which choosing the item does.
    store->perform(node, snapshot, m_context.pid,
                   [environment, appName = m_context.appName, request = m_context.requestProgramAccess](
                       const BrowserHistoryMenuActionResult& result) {
                       BrowserHistoryMenuFactory::handleActionResult(result, appName, request, *environment);
                   });
}

void BrowserHistoryLoadingMenu::showPermissionAction()
{
    if (m_parentItem)
        m_parentItem->setText(historyMenuTitle());
    QPointer<BrowserHistoryLoadingMenu> self(this);
    replaceStatusItem(QuaymarkL10n::string(QStringLiteral("permission.enable"), QStringLiteral("Enable Access")), [self] {
        if (!self)
            return;
        const Context& context = self->m_context;
        const BrowserHistoryMenuEnvironment& environment = *context.environment;
        const bool trustedNow = environment.isAccessibilityTrusted ? environment.isAccessibilityTrusted()
                                                                   : context.isAccessibilityTrusted;
        if (context.isAccessCurrent() && trustedNow && environment.fullDiskAccessEffective())
            return;
        if (context.requestProgramAccess)
            context.requestProgramAccess();
        else
            BrowserHistoryMenuFactory::presentPermissionPage(environment);
    });
}

void BrowserHistoryLoadingMenu::showUnavailableAction(const QString& message)
{
    if (m_parentItem)
        m_parentItem->setText(QuaymarkL10n::string(QStringLiteral("browser.menu.unavailable"), QStringLiteral("Menu Unavailable")));
    const auto environment = m_context.environment;
    replaceStatusItem(QuaymarkL10n::string(QStringLiteral("browser.history.temporarilyUnavailable"),
                                           QStringLiteral("History Menu Temporarily Unavailable…")),
                      [environment, message] { environment->alert(historyUnavailableTitle(), message); });
}

void BrowserHistoryLoadingMenu::replaceStatusItem(const QString& title, std::function<void()> action)
{
    clearMirroredItems();
    for (BrowserHistoryMenuActionTarget* target : std::as_const(m_retainedStatusTargets))
        target->deleteLater();
    m_retainedStatusTargets.clear();
    auto* target = new BrowserHistoryMenuActionTarget(std::move(action), {}, this);
    m_retainedStatusTargets.append(target);
    QAction* item = addAction(title);
    item->setEnabled(true);
    connect(item, &QAction::triggered, target, &BrowserHistoryMenuActionTarget::run);
}

// --- factory -------------------------------------------------------------------------------------

namespace BrowserHistoryMenuFactory {

void configure(BrowserHistoryMenuEnvironment environment)
{
    configuredHistoryEnvironment() = std::make_shared<const BrowserHistoryMenuEnvironment>(std::move(environment));
}

std::shared_ptr<const BrowserHistoryMenuEnvironment> configuredEnvironment()
{
    return configuredHistoryEnvironment();
}

BrowserHistoryLoadingMenu* item(const RunningAppInfo& app, bool isAccessibilityTrusted, std::function<bool()> isAccessCurrent,
                                std::function<void()> requestProgramAccess, QWidget* parent,
                                std::shared_ptr<const BrowserHistoryMenuEnvironment> environment)
{
    if (!environment)
        environment = configuredEnvironment();
    BrowserHistoryMenuSnapshotStore* store = environment->resolvedStore();
    const std::optional<BrowserHistoryMenuSnapshot> snapshot = store ? store->snapshot(app) : std::nullopt;
    const QString title = snapshot ? snapshot->root.title : historyMenuTitle();

    const std::function<bool()> accessCurrent = isAccessCurrent ? std::move(isAccessCurrent) : [] { return false; };
    BrowserHistoryLoadingMenu::Context context{app.id,          app.pid,      app.name, isAccessibilityTrusted,
                                               accessCurrent,   std::move(requestProgramAccess), environment};
    auto* menu = new BrowserHistoryLoadingMenu(std::move(context), title, parent);
    menu->menuAction()->setEnabled(app.isRunning);
    if (accessCurrent() && isAccessibilityTrusted && environment->fullDiskAccessEffective()) {
        if (snapshot)
            menu->apply(*snapshot);
        else
            menu->beginLoad();
    } else {
        menu->showPermissionAction();
    }
    // A cached snapshot older than 2 s is refreshed for the next opening; a load just started is shared.
    if (store)
        store->prefetch(app, false);
    return menu;
}

void handleActionResult(const BrowserHistoryMenuActionResult& result, const QString& appName,
                        const std::function<void()>& requestProgramAccess, const BrowserHistoryMenuEnvironment& environment)
{
    if (result)
        return;
    switch (result.error()) {
    case BrowserHistoryMenuFailure::menuChanged:
        environment.alert(QuaymarkL10n::string(QStringLiteral("browser.history.changed.title"), QStringLiteral("Menu Changed")),
                          QuaymarkL10n::format(QStringLiteral("browser.history.changed.message"),
                                               QStringLiteral("%@'s History menu was updated. Open the context menu and try again."),
                                               appName));
        return;
    case BrowserHistoryMenuFailure::permissionRequired:
        if (requestProgramAccess)
            requestProgramAccess();
        else
            presentPermissionPage(environment);
        return;
    case BrowserHistoryMenuFailure::appUnavailable:
    case BrowserHistoryMenuFailure::menuUnavailable:
    case BrowserHistoryMenuFailure::actionFailed:
        environment.alert(historyUnavailableTitle(),
                          QuaymarkL10n::format(QStringLiteral("browser.history.actionFailure"),
                                               QStringLiteral("Quaymark couldn't use this %@ menu item. Make sure the browser is "
                                                              "still running, then try again."),
                                               appName));
        return;
    }
}

void presentPermissionPage(const BrowserHistoryMenuEnvironment& environment)
{
    const auto permissionFlow = environment.permissionFlow.lock();
    if (!permissionFlow)
        return;
    PermissionActionRequest request;
    request.featureName = QuaymarkL10n::string(QStringLiteral("permission.feature.browserHistory"), QStringLiteral("Browser History"));
    request.permissions = {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen(nullptr));
    request.isStillValid = [] { return true; };
    request.onBlocked = [] {};
    request.action = [] {};
    permissionFlow->setPendingRequest(std::move(request));
    permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
}

} // namespace BrowserHistoryMenuFactory

} // namespace quaymark
