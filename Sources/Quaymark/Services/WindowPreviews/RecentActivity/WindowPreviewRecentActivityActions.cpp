#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityModel.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QPointer>

namespace quaymark {

namespace {

bool isPrefix(const QList<int>& prefix, const QList<int>& path)
{
    if (prefix.size() > path.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (prefix[i] != path[i])
            return false;
    return true;
}

} // namespace

std::optional<BrowserHistoryMenuNode> WindowPreviewRecentActivityModel::browserNode(const QList<int>& path,
                                                                                    const BrowserHistoryMenuNode& node)
{
    if (node.path == path)
        return node;
    for (const auto& child : node.children) {
        if (!isPrefix(child.path, path))
            continue;
        if (auto found = browserNode(path, child))
            return found;
    }
    return std::nullopt;
}

void WindowPreviewRecentActivityModel::alert(WindowPreviewRecentActivityAlertKind kind)
{
    if (m_deps.showAlert)
        m_deps.showAlert(kind);
}

void WindowPreviewRecentActivityModel::perform(const WindowPreviewRecentActivityItem& item,
                                               std::function<void()> requestBrowserAccess, std::function<void()> onSuccess)
{
    if (!m_actionTask.isEmpty())
        return;
    if (!m_selectedApp || !m_selection)
        return;
    const RunningAppInfo app = *m_selectedApp;
    const Selection selection = *m_selection;
    if (!selection.source.isFinder) {
        performBrowser(item, app, selection, std::move(requestBrowserAccess), std::move(onSuccess));
        return;
    }
    if (item.kind == WindowPreviewRecentActivityKind::sidebarFolder) {
        const QList<WindowPreviewRecentActivityItem> listed = allItems();
        if (!listed.contains(item) || !item.folderURL || !m_deps.openFolder)
            return;
        QPointer<WindowPreviewRecentActivityModel> self(this);
        m_deps.openFolder(*item.folderURL, [self, onSuccess](bool opened) {
            if (opened) {
                if (onSuccess)
                    onSuccess();
            } else if (self) {
                self->alert(WindowPreviewRecentActivityAlertKind::unavailable);
            }
        });
        return;
    }
    performFinder(item, app, selection, std::move(requestBrowserAccess), std::move(onSuccess));
}

void WindowPreviewRecentActivityModel::performBrowser(const WindowPreviewRecentActivityItem& item, const RunningAppInfo& app,
                                                      const Selection& selection, std::function<void()> requestBrowserAccess,
                                                      std::function<void()> onSuccess)
{
    if (!m_browserSnapshot || !m_deps.browserPerformer)
        return;
    const auto node = browserNode(item.menuPath, m_browserSnapshot->root);
    if (!node)
        return;
    const TaskSlot::Token token = m_actionTask.start();
    QPointer<WindowPreviewRecentActivityModel> self(this);
    m_deps.browserPerformer(*node, *m_browserSnapshot, app.pid,
                            [self, token, selection, requestBrowserAccess, onSuccess](BrowserHistoryMenuActionResult result) {
                                if (!self || token.isCancelled())
                                    return;
                                self->m_actionTask.clear(token);
                                if (self->m_selection != selection)
                                    return;
                                if (result) {
                                    if (onSuccess)
                                        onSuccess();
                                    return;
                                }
                                switch (result.error()) {
                                case BrowserHistoryMenuFailure::menuChanged:
                                    self->load(true);
                                    self->alert(WindowPreviewRecentActivityAlertKind::menuChanged);
                                    break;
                                case BrowserHistoryMenuFailure::permissionRequired:
                                    if (requestBrowserAccess)
                                        requestBrowserAccess();
                                    break;
                                case BrowserHistoryMenuFailure::appUnavailable:
                                case BrowserHistoryMenuFailure::menuUnavailable:
                                case BrowserHistoryMenuFailure::actionFailed:
                                    self->alert(WindowPreviewRecentActivityAlertKind::unavailable);
                                    break;
                                }
                            });
}

void WindowPreviewRecentActivityModel::performFinder(const WindowPreviewRecentActivityItem& item, const RunningAppInfo& app,
                                                     const Selection& selection, std::function<void()> requestBrowserAccess,
                                                     std::function<void()> onSuccess)
{
    if (!m_deps.rules.finderLineage)
        return;
    const auto lineage = m_deps.rules.finderLineage(item.menuPath, m_finderMenus);
    if (!lineage || lineage->isEmpty())
        return;
    const AppMenuItem listed = lineage->last();
    const QList<AppMenuItem> listedMenus = m_finderMenus;
    const TaskSlot::Token token = m_actionTask.start();

    // Everything the worker needs, copied at the time of the click.
    const auto isTrusted = m_deps.isAccessibilityTrusted;
    const auto reader = m_deps.finderMenuReader;
    const auto performer = m_deps.finderMenuPerformer;
    const auto rules = m_deps.rules;
    auto result = std::make_shared<WindowPreviewFinderActionResult>(WindowPreviewFinderActionResult::permissionRequired);
    const auto work = [result, isTrusted, reader, performer, rules, listed, listedMenus, app] {
        const auto trustedNow = [&] { return isTrusted && isTrusted(); };
        const auto changedOrBlocked = [&] {
            return trustedNow() ? WindowPreviewFinderActionResult::menuChanged : WindowPreviewFinderActionResult::permissionRequired;
        };
        if (!trustedNow())
            return;
        const QList<AppMenuItem> current = reader ? reader(app) : QList<AppMenuItem>();
        if (!trustedNow())
            return;
        if (!rules.finderItemStillMatches || !rules.finderItemStillMatches(listed, listedMenus, current)) {
            *result = changedOrBlocked();
            return;
        }
        const auto currentLineage = rules.finderLineage(listed.path, current);
        if (currentLineage && !currentLineage->isEmpty() && performer && performer(currentLineage->last(), app)) {
            *result = WindowPreviewFinderActionResult::success;
            return;
        }
        *result = changedOrBlocked();
    };
    QPointer<WindowPreviewRecentActivityModel> self(this);
    const auto activator = m_deps.finderAppActivator;
    m_deps.executor(work, [self, token, result, selection, item, app, activator, requestBrowserAccess, onSuccess] {
        if (!self || token.isCancelled())
            return;
        self->m_actionTask.clear(token);
        if (self->m_selection != selection)
            return;
        switch (*result) {
        case WindowPreviewFinderActionResult::success:
            if (activator)
                activator(app);
            if (onSuccess)
                onSuccess();
            break;
        case WindowPreviewFinderActionResult::permissionRequired:
            self->requestFinderPermission(item, selection, requestBrowserAccess, onSuccess);
            break;
        case WindowPreviewFinderActionResult::menuChanged:
            self->load(true);
            self->alert(WindowPreviewRecentActivityAlertKind::menuChanged);
            break;
        }
    });
}

void WindowPreviewRecentActivityModel::requestFinderPermission(const WindowPreviewRecentActivityItem& item,
                                                               const Selection& selection,
                                                               std::function<void()> requestBrowserAccess,
                                                               std::function<void()> onSuccess)
{
    if (!m_deps.submitPermissionRequest)
        return;
    QPointer<WindowPreviewRecentActivityModel> self(this);
    PermissionActionRequest request;
    request.featureName = QuaymarkL10n::string(QStringLiteral("windowPreview.recentFolders"), QStringLiteral("Recent Folders"));
    request.permissions = {QuaymarkPermission::accessibility()};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    request.isStillValid = [self, selection] { return self && self->m_selection == selection; };
    // The whole action starts over, with fresh menus.
    request.action = [self, item, requestBrowserAccess, onSuccess] {
        if (self)
            self->perform(item, requestBrowserAccess, onSuccess);
    };
    m_deps.submitPermissionRequest(std::move(request));
}

} // namespace quaymark
