#pragma once

#include "Views/Browsers/BrowserTabActions.hpp"

#include <QStringList>

namespace quaymark::testing {

// The central state's tab operations as the tab views call them: each call is written down as
// "<operation> <tab ids>"; the keys' target answers are fields the test sets.
class RecordingTabRowActions final : public BrowserTabActions {
public:
    QStringList calls;
    bool shortcutSelection = false;
    bool batchSelection = false;

    static QString ids(const auto& tabs)
    {
        QStringList result;
        for (const auto& tab : tabs)
            result.append(tab.id);
        return result.join(QLatin1Char(','));
    }
    void record(const QString& operation, const QString& detail) { calls.append(operation + QLatin1Char(' ') + detail); }

    void select(const ChromeTabInfo& tab) override { record(QStringLiteral("select"), tab.id); }
    void close(const ChromeTabInfo& tab) override { record(QStringLiteral("close"), tab.id); }
    void reload(const ChromeTabInfo& tab) override { record(QStringLiteral("reload"), tab.id); }
    void duplicate(const ChromeTabInfo& tab) override { record(QStringLiteral("duplicate"), tab.id); }
    void openInIncognito(const ChromeTabInfo& tab) override { record(QStringLiteral("incognito"), tab.id); }
    void newChromeTab(const ChromeTabInfo& after) override { record(QStringLiteral("newTabAfter"), after.id); }
    void newChromeTab(const ChromeWindowTabsInfo& in) override { record(QStringLiteral("newTabIn"), in.chromeWindowID); }

    void select(const GenericTabInfo& tab) override { record(QStringLiteral("select"), tab.id); }
    void close(const GenericTabInfo& tab) override { record(QStringLiteral("close"), tab.id); }
    void reload(const GenericTabInfo& tab) override { record(QStringLiteral("reload"), tab.id); }
    void duplicate(const GenericTabInfo& tab) override { record(QStringLiteral("duplicate"), tab.id); }
    void openInPrivateWindow(const GenericTabInfo& tab) override { record(QStringLiteral("private"), tab.id); }
    void newGenericTab(const GenericTabInfo& after) override { record(QStringLiteral("newTabAfter"), after.id); }
    void newGenericTab(const GenericWindowTabsInfo& in) override { record(QStringLiteral("newTabIn"), QString::number(in.id)); }
    void withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)>) override
    {
        record(QStringLiteral("readURL"), tab.id);
    }
    void withLiveWebURLs(const QList<GenericTabInfo>& tabs,
                         std::function<void(const QList<GenericTabWebLocation>&)>) override
    {
        record(QStringLiteral("liveURLs"), ids(tabs));
    }

    void performChromeTabBatch(BrowserTabBatchAction, const QList<ChromeTabInfo>& tabs) override
    {
        record(QStringLiteral("batch"), ids(tabs));
    }
    void performGenericTabBatch(BrowserTabBatchAction, const QList<GenericTabInfo>& tabs) override
    {
        record(QStringLiteral("batch"), ids(tabs));
    }

    void updateBrowserTabShortcutSelection(const QList<ChromeTabInfo>& tabs, const ChromeTabInfo& focused) override
    {
        record(QStringLiteral("target"), ids(tabs) + QStringLiteral(" focus ") + focused.id);
    }
    void updateBrowserTabShortcutSelection(const QList<GenericTabInfo>& tabs, const GenericTabInfo& focused) override
    {
        record(QStringLiteral("target"), ids(tabs) + QStringLiteral(" focus ") + focused.id);
    }
    void performBrowserShortcut(BrowserTabShortcutAction, const ChromeTabInfo& tab) override
    {
        record(QStringLiteral("shortcut"), tab.id);
    }
    void performBrowserShortcut(BrowserTabShortcutAction, const GenericTabInfo& tab) override
    {
        record(QStringLiteral("shortcut"), tab.id);
    }
    bool hasBrowserTabShortcutSelection() const override { return shortcutSelection; }
    bool hasBrowserTabShortcutBatchSelection() const override { return batchSelection; }
    void clearBrowserTabShortcutTarget() override { calls.append(QStringLiteral("clearTarget")); }

    // Tab moves: each drop's request, kept whole.
    QList<BrowserTabMoveRequest> moves;
    bool moveInProgress = false;
    bool isBrowserTabMoveInProgress() const override { return moveInProgress; }
    void moveBrowserTab(const BrowserTabMoveRequest& request) override
    {
        moves.append(request);
        record(QStringLiteral("move"), request.source.tabID());
    }

    QList<ShortcutItem> shortcuts() const override { return {}; }
    void setShortcuts(QList<ShortcutItem>) override {}
    QSet<QUuid> uncommonShortcutIDs() const override { return {}; }
    void setShortcutUncommon(bool, const QUuid&) override {}
};

} // namespace quaymark::testing
