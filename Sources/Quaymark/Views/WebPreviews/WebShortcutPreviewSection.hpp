#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"
#include "Views/WebPreviews/WebTabPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewGridLayout.hpp"

#include <QIcon>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace quaymark {

class AppState;
class PreviewEmptyIconCard;
class WebAddressPill;
class WindowPreviewRecentActivityList;

// The window-preview drawer's content for a pinned web shortcut: a header (the site's address
// pill, the more button, Close All Tabs), then the cards of the site's open pages with the Screen
// Recording bar while pictures cannot be taken, or the icon card (with "Enable Preview" while a
// browser keeps its tabs hidden), then the site's recently closed pages when there is room.
// Redraws on every change of the central state and the closed-tab store. Main thread.
class WebShortcutPreviewSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr double topInset = 6;
    static constexpr double headerHeight = 24;
    static constexpr double headerSpacing = 10;
    static constexpr double columnSpacing = 12;
    static constexpr double bodySpacing = 8;
    static constexpr double iconCardHeight = 150;
    static constexpr double emptyBodyAllowance = 186;
    static constexpr double headerAllowance = 36;
    static constexpr double listColumnsHeightBound = 400;
    static constexpr double smallestGridHeight = 112;

    // The numbers of one redraw, in the order they are worked out.
    struct Values {
        QList<BrowserTabPreviewTarget> pages;
        double captionHeight = 0;
        double footerHeight = 0;
        WebShortcutPreview::RecentlyClosed recentlyClosed;
        int listColumns = 1;
        double naturalListHeight = 0;
        double listHeight = 0;
        WindowPreviewGridLayout grid;
        QList<RunningAppInfo> lockedBrowsers;
        // Header, body, footer and list together (the top inset not counted).
        double height = 0;

        static Values compute(const QUuid& shortcutID, const AppState& state, ScreenRecordingEffectiveState recording,
                              double availableWidth, double totalHeight);
    };

    struct Binding {
        std::function<void(bool immediately)> closeDrawer;
        std::function<void()> prepareForContentActivation;
        // One of the section's heights changed: the drawer fits its frame again.
        std::function<void()> requestFrameReconcile;
        // None: pictures can be taken.
        std::function<ScreenRecordingEffectiveState()> screenRecording;
        ScreenshotPermissionBar::Request requestScreenRecording;
        // The header's menu: the application's own (may be none); a "Copy as Markdown Link" item
        // is added to it.
        PreviewHeaderMoreButton::StandardMenu appMenu;
        std::function<void(bool)> menuOpenChanged;
        // Puts plain text on the pasteboard; none: the application's clipboard.
        std::function<void(const QString&)> copyText;
        // None: the application's beep.
        std::function<void()> beep;
        WebTabPreviewCard::Environment cards;
    };

    WebShortcutPreviewSection(QUuid shortcutID, AppState& state, std::optional<RunningAppInfo> app,
                              std::optional<QIcon> icon, Binding binding, QWidget* parent = nullptr);
    ~WebShortcutPreviewSection() override;

    const QUuid& shortcutID() const { return m_shortcutID; }
    const Values& values() const { return m_values; }
    // The shortcut's title (empty once it is gone) and site.
    QString title() const;
    std::optional<QString> domain() const;

    QList<WebTabPreviewCard*> cards() const { return m_cards; }
    std::optional<QString> highlightedTabID() const { return m_highlightedID; }
    WebAddressPill* addressPill() const { return m_pill; }
    PreviewHeaderMoreButton* moreButton() const { return m_more; }
    // The Close All Tabs action while pages show; none otherwise.
    QWidget* closeAllAction() const;
    std::optional<HorizontalAppHoverAction> closeAllTabsAction() const;
    // The icon card while it shows; none otherwise.
    PreviewEmptyIconCard* iconCard() const;
    ScreenshotPermissionBar* screenshotBar() const;
    PreviewPermissionBar* enablePreviewBar() const;
    // The recently closed list while it shows; none otherwise.
    WindowPreviewRecentActivityList* recentlyClosedList() const;
    int frameReconcileRequests() const { return m_reconcileRequests; }

    // The card actions, as the cards call them.
    void cardHoverChanged(const QString& tabID, bool hovering);
    void activate(const BrowserTabPreviewTarget& target);
    void close(const BrowserTabPreviewTarget& target);
    void reload(const BrowserTabPreviewTarget& target);
    void copy(const BrowserTabPreviewTarget& target);
    void closeAllTabs();
    void openShortcut();
    // "[ title ](url)" with "\", "[" and "]" of the trimmed title escaped by a backslash.
    static QString markdownLink(const QString& title, const QString& url);

    // Works the values out again and lays the section out.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* makeMenu();
    void rebuildCards();
    void relayout();
    void applyHighlight();
    void noteHeights();
    ScreenRecordingEffectiveState recording() const;
    double panelFontSize() const;

    QUuid m_shortcutID;
    QPointer<AppState> m_state;
    std::optional<RunningAppInfo> m_app;
    std::optional<QIcon> m_icon;
    Binding m_binding;
    Values m_values;
    QWidget* m_header = nullptr;
    WebAddressPill* m_pill = nullptr;
    PreviewHeaderMoreButton* m_more = nullptr;
    QWidget* m_closeAll = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QList<WebTabPreviewCard*> m_cards;
    ScreenshotPermissionBar* m_screenshotBar = nullptr;
    PreviewPermissionBar* m_enableBar = nullptr;
    PreviewEmptyIconCard* m_iconCard = nullptr;
    WindowPreviewRecentActivityList* m_list = nullptr;
    std::optional<QString> m_hoveredID;
    std::optional<QString> m_highlightedID;
    struct Heights {
        qsizetype pages = 0;
        double caption = 0;
        double footer = 0;
        qsizetype closed = 0;
        bool operator==(const Heights&) const = default;
    };
    std::optional<Heights> m_lastHeights;
    int m_reconcileRequests = 0;
    bool m_refreshQueued = false;
};

} // namespace quaymark
