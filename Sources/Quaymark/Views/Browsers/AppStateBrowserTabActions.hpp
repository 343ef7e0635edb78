#pragma once

#include "Views/Browsers/BrowserTabActions.hpp"

namespace quaymark {

class AppState;

// The tab rows' actions served by the central state: every call goes to the `AppState`
// operation of the same meaning.
class AppStateBrowserTabActions final : public BrowserTabActions {
public:
    explicit AppStateBrowserTabActions(AppState& state) : m_state(state) {}

    void select(const ChromeTabInfo& tab) override;
    void close(const ChromeTabInfo& tab) override;
    void reload(const ChromeTabInfo& tab) override;
    void duplicate(const ChromeTabInfo& tab) override;
    void openInIncognito(const ChromeTabInfo& tab) override;
    void newChromeTab(const ChromeTabInfo& after) override;
    void newChromeTab(const ChromeWindowTabsInfo& in) override;

    void select(const GenericTabInfo& tab) override;
    void close(const GenericTabInfo& tab) override;
    void reload(const GenericTabInfo& tab) override;
    void duplicate(const GenericTabInfo& tab) override;
    void openInPrivateWindow(const GenericTabInfo& tab) override;
    void newGenericTab(const GenericTabInfo& after) override;
    void newGenericTab(const GenericWindowTabsInfo& in) override;
    void withLiveWebURLs(const QList<GenericTabInfo>& tabs,
                         std::function<void(const QList<GenericTabWebLocation>&)> action) override;
    void withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)> action) override;

    void performChromeTabBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs) override;
    void performGenericTabBatch(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs) override;

    void updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& tabs, const ChromeTabInfo& focused) override;
    void updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& tabs, const GenericTabInfo& focused) override;
    void performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab) override;
    void performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab) override;
    bool hasBrowserTabShortcutSelection() const override;
    bool hasBrowserTabShortcutBatchSelection() const override;
    void clearBrowserTabShortcutTarget() override;

    bool isBrowserTabMoveInProgress() const override;
    void moveBrowserTab(const BrowserTabMoveRequest& request) override;

    QList<ShortcutItem> shortcuts() const override;
    void setShortcuts(QList<ShortcutItem> shortcuts) override;
    QSet<QUuid> uncommonShortcutIDs() const override;
    void setShortcutUncommon(bool isUncommon, const QUuid& id) override;

private:
    AppState& m_state;
};

} // namespace quaymark
