#pragma once

#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"
#include "Models/TabMoves/BrowserTabMoveRequest.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabWebLocation.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Services/Browsers/BrowserTabBatchAction.hpp"
#include "Services/Browsers/BrowserTabShortcutAction.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QList>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// What the tab rows, their menus and drops ask of the central state. The program's
// implementation forwards each call to `AppState`; the views never act on a browser themselves.
// Each group is served by the central state's operations of the same name.
class BrowserTabActions : public BrowserTabQuickLinkState {
public:
    virtual ~BrowserTabActions() = default;

    // ---- Google Chrome tabs ----------------------------------------------------------------------
    virtual void select(const ChromeTabInfo& tab) = 0;
    virtual void close(const ChromeTabInfo& tab) = 0;
    virtual void reload(const ChromeTabInfo& tab) = 0;
    virtual void duplicate(const ChromeTabInfo& tab) = 0;
    virtual void openInIncognito(const ChromeTabInfo& tab) = 0;
    virtual void newChromeTab(const ChromeTabInfo& after) = 0;
    virtual void newChromeTab(const ChromeWindowTabsInfo& in) = 0;

    // ---- Other browsers' tabs --------------------------------------------------------------------
    virtual void select(const GenericTabInfo& tab) = 0;
    virtual void close(const GenericTabInfo& tab) = 0;
    virtual void reload(const GenericTabInfo& tab) = 0;
    virtual void duplicate(const GenericTabInfo& tab) = 0;
    virtual void openInPrivateWindow(const GenericTabInfo& tab) = 0;
    virtual void newGenericTab(const GenericTabInfo& after) = 0;
    virtual void newGenericTab(const GenericWindowTabsInfo& in) = 0;
    // The tabs' current web addresses; the action runs on the main thread with those found (not at
    // all when the read was superseded).
    virtual void withLiveWebURLs(const QList<GenericTabInfo>& tabs,
                                 std::function<void(const QList<GenericTabWebLocation>&)> action) = 0;
    // One tab's current web address, always read from the browser; the action runs on the main
    // thread only when an address was read (the central state reports the failure otherwise).
    virtual void withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)> action) = 0;

    // ---- Several tabs at once (menus: no interaction generation) ---------------------------------
    virtual void performChromeTabBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs) = 0;
    virtual void performGenericTabBatch(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs) = 0;

    // ---- The tab keys' target and the shortcut entries of the menus ------------------------------
    virtual void updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& tabs, const ChromeTabInfo& focused) = 0;
    virtual void updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& tabs, const GenericTabInfo& focused) = 0;
    virtual void performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab) = 0;
    // Captures the identity of the tab's browser process first; beeps and sends nothing when that
    // process is gone or runs another application.
    virtual void performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab) = 0;
    // Whether a tab (`browserTabShortcutSelectionState.selection`) or a batch of tabs is the keys'
    // target now, and dropping the target; the tab lists keep it in step with the tabs shown.
    virtual bool hasBrowserTabShortcutSelection() const = 0;
    virtual bool hasBrowserTabShortcutBatchSelection() const = 0;
    virtual void clearBrowserTabShortcutTarget() = 0;

    // ---- Tab moves -------------------------------------------------------------------------------
    // A move runs in the browser; drops meanwhile only beep.
    virtual bool isBrowserTabMoveInProgress() const = 0;
    // A dropped tab: moved to where the request puts it, behind the permission gate.
    virtual void moveBrowserTab(const BrowserTabMoveRequest& request) = 0;

    // ---- Quick links: the pinned shortcuts and the uncommon set ----------------------------------
    QList<ShortcutItem> shortcuts() const override = 0;
    void setShortcuts(QList<ShortcutItem> shortcuts) override = 0;
    QSet<QUuid> uncommonShortcutIDs() const override = 0;
    void setShortcutUncommon(bool isUncommon, const QUuid& id) override = 0;
};

} // namespace quaymark
