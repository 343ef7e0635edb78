#include "Views/Browsers/AppStateBrowserTabActions.hpp"

#include "Stores/AppState/AppState.hpp"

namespace quaymark {

void AppStateBrowserTabActions::select(const ChromeTabInfo& tab) { m_state.select(tab); }
void AppStateBrowserTabActions::close(const ChromeTabInfo& tab) { m_state.close(tab); }
void AppStateBrowserTabActions::reload(const ChromeTabInfo& tab) { m_state.reload(tab); }
void AppStateBrowserTabActions::duplicate(const ChromeTabInfo& tab) { m_state.duplicate(tab); }
void AppStateBrowserTabActions::openInIncognito(const ChromeTabInfo& tab) { m_state.openInIncognito(tab); }
void AppStateBrowserTabActions::newChromeTab(const ChromeTabInfo& after) { m_state.newChromeTab(after); }
void AppStateBrowserTabActions::newChromeTab(const ChromeWindowTabsInfo& in) { m_state.newChromeTab(in); }

void AppStateBrowserTabActions::select(const GenericTabInfo& tab) { m_state.select(tab); }
void AppStateBrowserTabActions::close(const GenericTabInfo& tab) { m_state.close(tab); }
void AppStateBrowserTabActions::reload(const GenericTabInfo& tab) { m_state.reload(tab); }
void AppStateBrowserTabActions::duplicate(const GenericTabInfo& tab) { m_state.duplicate(tab); }
void AppStateBrowserTabActions::openInPrivateWindow(const GenericTabInfo& tab) { m_state.openInPrivateWindow(tab); }
void AppStateBrowserTabActions::newGenericTab(const GenericTabInfo& after) { m_state.newGenericTab(after); }
void AppStateBrowserTabActions::newGenericTab(const GenericWindowTabsInfo& in) { m_state.newGenericTab(in); }

void AppStateBrowserTabActions::withLiveWebURLs(const QList<GenericTabInfo>& tabs,
                                                std::function<void(const QList<GenericTabWebLocation>&)> action)
{
    m_state.withLiveWebURLs(tabs, std::move(action));
}

void AppStateBrowserTabActions::withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)> action)
{
    m_state.withLiveWebURL(tab, std::move(action));
}

// Menus start batches without an interaction generation.
void AppStateBrowserTabActions::performChromeTabBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs)
{
    m_state.performChromeTabBatch(action, tabs);
}

void AppStateBrowserTabActions::performGenericTabBatch(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs)
{
    m_state.performGenericTabBatch(action, tabs);
}

void AppStateBrowserTabActions::updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& tabs,
                                                                  const ChromeTabInfo& focused)
{
    m_state.updateBrowserTabShortcutSelection(tabs, focused);
}

void AppStateBrowserTabActions::updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& tabs,
                                                                  const GenericTabInfo& focused)
{
    m_state.updateBrowserTabShortcutSelection(tabs, focused);
}

void AppStateBrowserTabActions::performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab)
{
    m_state.performBrowserShortcut(action, tab);
}

void AppStateBrowserTabActions::performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab)
{
    m_state.performBrowserShortcut(action, tab);
}

bool AppStateBrowserTabActions::hasBrowserTabShortcutSelection() const { return m_state.hasBrowserTabShortcutSelection(); }

bool AppStateBrowserTabActions::hasBrowserTabShortcutBatchSelection() const
{
    return m_state.browserTabShortcutBatchSelection().has_value();
}

void AppStateBrowserTabActions::clearBrowserTabShortcutTarget() { m_state.clearBrowserTabShortcutTarget(); }

bool AppStateBrowserTabActions::isBrowserTabMoveInProgress() const { return m_state.isBrowserTabMoveInProgress(); }
void AppStateBrowserTabActions::moveBrowserTab(const BrowserTabMoveRequest& request) { m_state.moveBrowserTab(request); }

QList<ShortcutItem> AppStateBrowserTabActions::shortcuts() const { return m_state.settings().shortcuts; }

void AppStateBrowserTabActions::setShortcuts(QList<ShortcutItem> shortcuts)
{
    AppSettings settings = m_state.settings();
    settings.shortcuts = std::move(shortcuts);
    m_state.setSettings(std::move(settings));
}

QSet<QUuid> AppStateBrowserTabActions::uncommonShortcutIDs() const { return m_state.uncommonShortcutIDs(); }

void AppStateBrowserTabActions::setShortcutUncommon(bool isUncommon, const QUuid& id)
{
    m_state.setShortcutUncommon(isUncommon, id);
}

} // namespace quaymark
