#pragma once

#include "Views/Browsers/BrowserTabActions.hpp"

#include <QStringList>

#include <functional>
#include <vector>

namespace quaymark::testing {

// Writes down every call the tab menus make, one line each ("close chrome c1 Docs"); address
// reads wait until the test answers them.
class RecordingBrowserTabActions final : public BrowserTabActions {
public:
    QStringList calls;
    QList<ShortcutItem> items;
    QSet<QUuid> uncommon;
    std::vector<std::pair<GenericTabInfo, std::function<void(const QUrl&)>>> pendingURLReads;
    std::vector<std::pair<QList<GenericTabInfo>, std::function<void(const QList<GenericTabWebLocation>&)>>> pendingURLListReads;

    static QString describe(const ChromeTabInfo& tab) { return QStringLiteral("chrome ") + tab.id + QLatin1Char(' ') + tab.title; }
    static QString describe(const GenericTabInfo& tab) { return QStringLiteral("generic ") + tab.id + QLatin1Char(' ') + tab.title; }
    template <typename Tab>
    static QString describe(const QList<Tab>& tabs)
    {
        QStringList parts;
        for (const Tab& tab : tabs)
            parts.append(describe(tab));
        return parts.join(QStringLiteral(", "));
    }
    static QString batchName(BrowserTabBatchAction action)
    {
        switch (action) {
        case BrowserTabBatchAction::duplicate:
            return QStringLiteral("duplicate");
        case BrowserTabBatchAction::reload:
            return QStringLiteral("reload");
        case BrowserTabBatchAction::close:
            return QStringLiteral("close");
        }
        return {};
    }
    static QString shortcutName(BrowserTabShortcutAction action)
    {
        switch (action) {
        case BrowserTabShortcutAction::back:
            return QStringLiteral("back");
        case BrowserTabShortcutAction::forward:
            return QStringLiteral("forward");
        case BrowserTabShortcutAction::reopenClosed:
            return QStringLiteral("reopenClosed");
        case BrowserTabShortcutAction::close:
            return QStringLiteral("close");
        }
        return {};
    }

    void select(const ChromeTabInfo& tab) override { calls.append(QStringLiteral("select ") + describe(tab)); }
    void close(const ChromeTabInfo& tab) override { calls.append(QStringLiteral("close ") + describe(tab)); }
    void reload(const ChromeTabInfo& tab) override { calls.append(QStringLiteral("reload ") + describe(tab)); }
    void duplicate(const ChromeTabInfo& tab) override { calls.append(QStringLiteral("duplicate ") + describe(tab)); }
    void openInIncognito(const ChromeTabInfo& tab) override { calls.append(QStringLiteral("openInIncognito ") + describe(tab)); }
    void newChromeTab(const ChromeTabInfo& after) override { calls.append(QStringLiteral("newTabAfter ") + describe(after)); }
    void newChromeTab(const ChromeWindowTabsInfo& in) override { calls.append(QStringLiteral("newTabIn chrome ") + in.id); }

    void select(const GenericTabInfo& tab) override { calls.append(QStringLiteral("select ") + describe(tab)); }
    void close(const GenericTabInfo& tab) override { calls.append(QStringLiteral("close ") + describe(tab)); }
    void reload(const GenericTabInfo& tab) override { calls.append(QStringLiteral("reload ") + describe(tab)); }
    void duplicate(const GenericTabInfo& tab) override { calls.append(QStringLiteral("duplicate ") + describe(tab)); }
    void openInPrivateWindow(const GenericTabInfo& tab) override { calls.append(QStringLiteral("openInPrivateWindow ") + describe(tab)); }
    void newGenericTab(const GenericTabInfo& after) override { calls.append(QStringLiteral("newTabAfter ") + describe(after)); }
    void newGenericTab(const GenericWindowTabsInfo& in) override { Q_UNUSED(in); calls.append(QStringLiteral("newTabIn generic")); }
    void withLiveWebURLs(const QList<GenericTabInfo>& tabs, std::function<void(const QList<GenericTabWebLocation>&)> action) override
    {
        calls.append(QStringLiteral("readURLs ") + describe(tabs));
        pendingURLListReads.emplace_back(tabs, std::move(action));
    }
    void withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)> action) override
    {
        calls.append(QStringLiteral("readURL ") + describe(tab));
        pendingURLReads.emplace_back(tab, std::move(action));
    }

    void performChromeTabBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs) override
    {
        calls.append(QStringLiteral("batch ") + batchName(action) + QLatin1Char(' ') + describe(tabs));
    }
    void performGenericTabBatch(BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs) override
    {
        calls.append(QStringLiteral("batch ") + batchName(action) + QLatin1Char(' ') + describe(tabs));
    }

    void updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& tabs, const ChromeTabInfo& focused) override
    {
        Q_UNUSED(tabs);
        calls.append(QStringLiteral("target ") + describe(focused));
    }
    void updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& tabs, const GenericTabInfo& focused) override
    {
        Q_UNUSED(tabs);
        calls.append(QStringLiteral("target ") + describe(focused));
    }
    void performBrowserShortcut(BrowserTabShortcutAction action, const ChromeTabInfo& tab) override
    {
        calls.append(QStringLiteral("shortcut ") + shortcutName(action) + QLatin1Char(' ') + describe(tab));
    }
    void performBrowserShortcut(BrowserTabShortcutAction action, const GenericTabInfo& tab) override
    {
        calls.append(QStringLiteral("shortcut ") + shortcutName(action) + QLatin1Char(' ') + describe(tab));
    }

    bool shortcutSelection = false;
    bool batchSelection = false;
    bool hasBrowserTabShortcutSelection() const override { return shortcutSelection; }
    bool hasBrowserTabShortcutBatchSelection() const override { return batchSelection; }
    void clearBrowserTabShortcutTarget() override { calls.append(QStringLiteral("clearTarget")); }

    bool moveInProgress = false;
    bool isBrowserTabMoveInProgress() const override { return moveInProgress; }
    void moveBrowserTab(const BrowserTabMoveRequest& request) override
    {
        calls.append(QStringLiteral("move ") + request.source.tabID());
    }

    QList<ShortcutItem> shortcuts() const override { return items; }
    void setShortcuts(QList<ShortcutItem> shortcuts) override
    {
        calls.append(QStringLiteral("setShortcuts"));
        items = std::move(shortcuts);
    }
    QSet<QUuid> uncommonShortcutIDs() const override { return uncommon; }
    void setShortcutUncommon(bool isUncommon, const QUuid& id) override
    {
        if (isUncommon)
            uncommon.insert(id);
        else
            uncommon.remove(id);
    }
};

} // namespace quaymark::testing
