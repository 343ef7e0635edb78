#include "Stores/AppState/AppState.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderWindowContentsService.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace quaymark {

std::optional<BrowserTabPreviewResolvedTarget>
AppState::resolveBrowserTabPreviewTarget(const BrowserTabPreviewTarget& target) const
{
    const BrowserTabPreviewKey& key = target.key;
    if (key.browserKind == BrowserTabPreviewBrowserKind::accessibility) {
        const auto window = m_tabs.genericTabsByWindowID.constFind(target.windowID);
        if (window == m_tabs.genericTabsByWindowID.cend())
            return std::nullopt;
        QList<GenericTabInfo> candidates = window->tabs;
        if (candidates.isEmpty() && window->singleTab)
            candidates = {*window->singleTab};
        for (const GenericTabInfo& candidate : std::as_const(candidates)) {
            // The tab's element where both know one; its id (place and title) otherwise.
            if (!key.element.isEmpty() ? candidate.element != key.element : candidate.id != key.tabID)
                continue;
            const BrowserTabPreviewKey candidateKey{BrowserTabPreviewBrowserKind::accessibility,
                                                    candidate.ownerPID,
                                                    candidate.windowID,
                                                    candidate.id,
                                                    BrowserTabPreviewKey::fingerprint(candidate.url, candidate.title),
                                                    std::nullopt,
                                                    candidate.bundleIdentifier,
                                                    candidate.element};
            if (candidateKey == key || (!key.element.isEmpty() && candidateKey.navigationFingerprint == key.navigationFingerprint))
                return BrowserTabPreviewResolvedTarget::generic(candidate);
        }
        return std::nullopt;
    }

    // The first Chrome window (in window id order) shown in that system window; no other is searched.
    QStringList chromeWindowIDs = m_tabs.chromeTabsByChromeWindowID.keys();
    std::sort(chromeWindowIDs.begin(), chromeWindowIDs.end());
    const ChromeWindowTabsInfo* window = nullptr;
    for (const QString& chromeWindowID : std::as_const(chromeWindowIDs)) {
        const ChromeWindowTabsInfo& candidate = *m_tabs.chromeTabsByChromeWindowID.constFind(chromeWindowID);
        if (candidate.systemWindowID == target.windowID) {
            window = &candidate;
            break;
        }
    }
    if (!window)
        return std::nullopt;
    for (const ChromeTabInfo& tab : window->tabs) {
        if (tab.chromeTabID != key.tabID)
            continue;
        const BrowserTabPreviewKey candidateKey{BrowserTabPreviewBrowserKind::chrome,
                                                target.ownerPID,
                                                window->systemWindowID,
                                                tab.chromeTabID,
                                                BrowserTabPreviewKey::fingerprint(tab.url, tab.title),
                                                key.browserWindowID,
                                                key.browserIdentifier,
                                                QString()};
        if (candidateKey == key)
            return BrowserTabPreviewResolvedTarget::chrome(tab);
    }
    return std::nullopt;
}

void AppState::copyPath(const WindowInfo& finderWindow)
{
    // The desktop's own file manager tells its windows' folders over the bus: no script, no permission.
    if (finderWindow.bundleIdentifier != FinderWindowContentsService::finderBundleIdentifier) {
        copyPathAfterFinderPermission(finderWindow);
        return;
    }
    const QPointer<AppState> self(this);
    runAfterFinderAutomationPermission(
        QuaymarkL10n::string(QStringLiteral("feature.copyFinderWindowPath"), QStringLiteral("Copy Finder Window Path")),
        PermissionResumePolicy::automaticOnce, [] { return true; }, {},
        [self, finderWindow] {
            if (self)
                self->copyPathAfterFinderPermission(finderWindow);
        });
}

void AppState::copyPathAfterFinderPermission(const WindowInfo& finderWindow)
{
    const std::shared_ptr<FinderWindowContentsService> service = m_env.finderWindowContentsService;
    if (!service) {
        beep();
        return;
    }
    const QPointer<AppState> self(this);
    SerialQueue::runConcurrently([service, finderWindow, self] {
        const std::optional<QUrl> folder = service->folderURL(finderWindow);
        const QString path = folder ? folder->toLocalFile() : QString();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path] {
                if (!self)
                    return;
                QClipboard* clipboard = QGuiApplication::clipboard();
                if (path.isEmpty() || !clipboard) {
                    self->beep();
                    return;
                }
                clipboard->clear();
                clipboard->setText(path);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quaymark
