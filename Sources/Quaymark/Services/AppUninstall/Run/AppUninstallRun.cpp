#include "Services/AppUninstall/Run/AppUninstallRun.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>

namespace quaymark {

AppUninstallRun::AppUninstallRun(AppUninstallTarget target, Environment environment, QObject* parent)
    : QObject(parent), m_target(std::move(target)), m_environment(std::move(environment))
{
}

AppUninstallRun::~AppUninstallRun() = default;

QList<QuaymarkPermission> AppUninstallRun::requiredPermissions(const QList<AppUninstallItem>& items,
                                                              const AppUninstallBatchEnvironment& batch)
{
    if (batch.anyRequiresHelper(items))
        return {QuaymarkPermission::appBackgroundActivity(), QuaymarkPermission::fullDiskAccess()};
    return {QuaymarkPermission::fullDiskAccess()};
}

QString AppUninstallRun::featureName()
{
    return QuaymarkL10n::string(QStringLiteral("permission.feature.uninstallApp"), QStringLiteral("Uninstall App"));
}

void AppUninstallRun::setItems(QList<AppUninstallItem> items)
{
    m_run.items = std::move(items);
    Q_EMIT changed();
}

void AppUninstallRun::setSelectedIDs(QSet<QString> ids)
{
    m_run.selectedIDs = std::move(ids);
    Q_EMIT changed();
}

QList<AppUninstallItem> AppUninstallRun::selectedItems() const
{
    return m_run.selectedItems();
}

QuaymarkWindowPresentationContext AppUninstallRun::presentation() const
{
    return m_environment.presentation ? m_environment.presentation() : QuaymarkWindowStyle::currentContext();
}

PermissionActionRequest AppUninstallRun::permissionRequest(const std::shared_ptr<PermissionActionContext>& context) const
{
    PermissionActionRequest request;
    request.context = context;
    request.featureName = featureName();
    request.permissions = requiredPermissions(selectedItems(), m_environment.batch);
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = presentation();
    return request;
}

void AppUninstallRun::requestUninstall()
{
    const QList<AppUninstallItem> items = selectedItems();
    if (items.isEmpty() || !m_environment.permissionFlow)
        return;
    auto context = PermissionActionContext::make();
    PermissionActionRequest request = permissionRequest(context);
    // Valid while the window is open and something chosen is still there to move: a run that
    // moved the application but failed on a leftover can be tried again.
    QPointer<AppUninstallRun> self(this);
    request.isStillValid = [self, items] {
        return self && self->m_windowOpen
            && std::any_of(items.cbegin(), items.cend(),
                           [](const AppUninstallItem& item) { return AppUninstallService::fileExistsOrSymlink(item.path); });
    };
    request.onBlocked = [] {};
    request.action = [self, items, context] {
        if (self)
            self->uninstall(items, context);
    };
    m_environment.permissionFlow->setPendingRequest(std::move(request));
    m_environment.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

QCoro::Task<void> AppUninstallRun::uninstall(QList<AppUninstallItem> items, std::shared_ptr<PermissionActionContext> context)
{
    co_await run(QPointer<AppUninstallRun>(this), std::move(items), std::move(context));
}

QCoro::Task<void> AppUninstallRun::run(QPointer<AppUninstallRun> self, QList<AppUninstallItem> items,
                                       std::shared_ptr<PermissionActionContext> context)
{
    if (!self)
        co_return;
    self->m_run.begin();
    Q_EMIT self->changed();
    const AppUninstallBatchEnvironment environment = self->m_environment.batch;
    auto requestPermission = [self, context](AppUninstallPermissionRequirement) { return self && self->requestPermission(context); };
    auto finished = [self](const AppUninstallItem& item, const std::optional<AppUninstallFailure>& failure) {
        if (self)
            self->itemFinished(item, failure);
    };
    const auto result = co_await AppUninstallService::moveItemsToTrash(std::move(items), requestPermission, finished, environment);
    if (!self)
        co_return;
    if (!result) {
        // A missing permission (its guidance is showing) or a cancelled run: back to the list.
        self->m_run.stop();
        Q_EMIT self->changed();
        co_return;
    }
    self->finishRun(*result);
}

void AppUninstallRun::finishRun(const QList<AppUninstallFailure>& failures)
{
    if (m_environment.refreshTrashInfoSoon)
        m_environment.refreshTrashInfoSoon();
    if (!failures.isEmpty()) {
        // Only what was reported moved (or gone) left the list, one item at a time; everything
        // else stays, selected again where its default says so.
        m_run.end(failures);
        Q_EMIT changed();
        if (m_onFinish)
            m_onFinish();
        return;
    }
    m_run.failures.clear();
    m_run.stop();
    Q_EMIT changed();
    if (m_onFinish)
        m_onFinish();
    m_run.end(failures);
    Q_EMIT changed();
}

bool AppUninstallRun::requestPermission(const std::shared_ptr<PermissionActionContext>& context)
{
    if (!m_environment.permissionFlow)
        return false;
    PermissionActionRequest request = permissionRequest(context);
    request.isStillValid = [] { return true; };
    request.onBlocked = [] {};
    request.action = [] {};
    m_environment.permissionFlow->setPendingRequest(std::move(request));
    m_environment.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
    return true;
}

void AppUninstallRun::itemFinished(const AppUninstallItem& item, const std::optional<AppUninstallFailure>& failure)
{
    m_run.itemFinished(item, failure);
    Q_EMIT changed();
}

} // namespace quaymark
