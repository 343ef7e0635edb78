#pragma once

#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"
#include "Views/WindowPreviews/WindowPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewGridLayout.hpp"
#include "Views/WindowPreviews/WindowPreviewUtilityContent.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QGridLayout;

namespace quaymark {

class WindowPreviewSessionControl;
class PlayerStackDrawerSection;
class PreviewEmptyIconCard;
class WindowPreviewGridCanvas;
class WindowPreviewLoadingCard;

// What the drawer shows for the application placed in it.
enum class WindowPreviewDrawerContentKind { players, volumes, webShortcut, linkShortcut, trash, windows };

struct WindowPreviewDrawerContent {
    WindowPreviewDrawerContentKind kind = WindowPreviewDrawerContentKind::windows;
    // The shortcut of a web or link entry.
    std::optional<QUuid> shortcutID;

    bool operator==(const WindowPreviewDrawerContent&) const = default;

    // First match wins: the reserved player and volume ids, a website or link id followed by a
    // valid UUID, the Trash tile; everything else (a real application, or none) shows its windows.
    static WindowPreviewDrawerContent choose(const std::optional<QString>& appID);
};

// How the drawer's height is shared between the window grid and the recent-activity list.
struct WindowPreviewDrawerLayout {
    double width = 1;
    int columns = 1;
    double recentHeight = 0;
    double contentHeight = 1;
    double windowSectionMaximumHeight = 112;

    static constexpr double inset = 10;
    static constexpr double columnHeightBound = 400;
    static constexpr double screenRecordingNotice = 36;
    static constexpr double recentMinimum = 39;
    static constexpr double gridReserveSingle = 182;
    static constexpr double gridReserveMultiple = 206;
    static constexpr double smallestGridHeight = 112;
    static constexpr double topFadeHeight = 24;

    // `windowCount` counts only a stable inventory; `naturalRecentHeight` is the recent list's own
    // height for the column count; the notice is the Screen Recording hint.
    static WindowPreviewDrawerLayout compute(QSizeF drawer, int windowCount, double naturalRecentHeight,
                                             bool showsScreenRecordingNotice);
};

// The content of the window-preview drawer. For a real application, the window-preview section: a
// header (icon and name, the application-menu button, quick actions), then a loading placeholder
// while the window list is read, the grid of window cards, or the large icon card when there are
// no windows, and while pictures cannot be taken the Screen Recording bar; under the section the
// recent-activity list. For the players' pseudo application it shows the players' section made by
// its callback, and for the volume stack's the volumes' section; a link shortcut's entry its preview section. Holds no state beyond its presentation (the hovered card, the
// grid's top fade); reads the session on every change.
class WindowPreviewDrawerView final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // None: straight to the session.
        std::function<void(const WindowPreviewSnapshot&)> activate;
        std::function<void(WindowPreviewAction, const WindowPreviewSnapshot&)> perform;
        // Closes the drawer (not at once) after the placed application quit; the controller arms
        // the panel-action protection first.
        std::function<void()> closeDrawer;
        // Whether a process is still running; none: every process counts as gone.
        std::function<bool(qint32 pid)> isProcessRunning;
        // The empty card was pressed: bring the application forward (or launch it) and close the
        // drawer at once.
        std::function<void(const RunningAppInfo&)> openApp;
        // Whether the application is the active one now, as the running applications say; none:
        // the placed record's own flag.
        std::function<bool(const QString& appID)> isAppActive;
        // The Screen Recording state; none: pictures can be taken.
        std::function<ScreenRecordingEffectiveState()> screenRecordingState;
        // Guides the user to the Screen Recording permission for a feature and runs the function
        // once it is granted; none: the bar's press does nothing.
        ScreenshotPermissionBar::Request requestScreenRecording;
        // The application's standard menu for the header's more button.
        PreviewHeaderMoreButton::StandardMenu appMenu;
        // The more button registers itself as the drawer's menu anchor for its application.
        std::function<void(WindowPreviewAppMenuAnchor*, const QString& appID)> registerMenuAnchor;
        std::function<void(WindowPreviewAppMenuAnchor*)> unregisterMenuAnchor;
        // The header's menu opened (true) or closed (false), after the session heard of it.
        std::function<void(bool)> menuOpenChanged;
        // Makes the players' content, shown in place of the window previews for the players'
        // pseudo application; none: that drawer shows nothing.
        std::function<PlayerStackDrawerSection*(QWidget* parent)> makePlayersContent;
        // Makes the Trash's content (its card and title row), shown for the Trash's pseudo
        // application; none: that drawer shows nothing.
        std::function<WindowPreviewUtilityContent*(QWidget* parent)> makeUtilityContent;
        // Makes the volumes' content (its header and cards), shown for the volume stack's pseudo
        // application; none: that drawer shows nothing.
        std::function<WindowPreviewUtilityContent*(QWidget* parent)> makeVolumesContent;
        // Makes a link shortcut's preview section, shown for its "quaymark.link." entry; none:
        // that drawer shows nothing.
        std::function<QWidget*(const QUuid& shortcutID, const std::optional<QIcon>& icon, QWidget* parent)> makeLinkContent;
        // Makes a web shortcut's preview section, shown over the whole drawer for its
        // "quaymark.website." entry; none: that drawer shows nothing.
        std::function<QWidget*(const QUuid& shortcutID, const std::optional<RunningAppInfo>& app, QWidget* parent)> makeWebContent;
    };

    // The session outlives the view (the view tells it when its cards leave the screen).
    explicit WindowPreviewDrawerView(WindowPreviewSessionControl& session, Callbacks callbacks = {},
                                     QWidget* parent = nullptr);
    ~WindowPreviewDrawerView() override;

    // The application placed in the drawer and the header's title (empty: the session's name).
    void setPlacedApp(std::optional<RunningAppInfo> app);
    void setHeaderTitle(const QString& title);
    // The placed application's quick actions, at the header's trailing end; a press runs `perform`.
    void setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                          std::function<void(const HorizontalAppHoverAction&)> perform);
    QList<HorizontalAppHoverAction> headerActions() const;
    // The players' content while it shows; none otherwise.
    PlayerStackDrawerSection* playersContent() const;
    // The utility tile's content while it shows; none otherwise.
    WindowPreviewUtilityContent* utilityContent() const;
    // The volumes' content while it shows; none otherwise.
    WindowPreviewUtilityContent* volumesContent() const;
    // A link shortcut's section while it shows; none otherwise.
    QWidget* linkContent() const;
    // A web shortcut's section while it shows; none otherwise.
    QWidget* webContent() const;
    // The caller's own menu for the header's more button (none: the application's standard menu).
    void setMenuProvider(PreviewHeaderMoreButton::MenuProvider provider);
    // The recent-activity list under the section. Its columns and maximum height are the
    // drawer's own (the grid's column count and the height left by the section): the values given
    // here are replaced.
    void setRecentActivity(WindowPreviewRecentActivityList::Content content);
    WindowPreviewRecentActivityList* recentActivityList() const { return m_recent; }

    WindowPreviewDrawerContent content() const { return m_content; }
    WindowPreviewDrawerLayout currentLayout() const { return m_layout; }
    QList<WindowPreviewCard*> cards() const { return m_cards; }
    PreviewDrawerTitle* title() const { return m_title; }
    // The more button while the placed application is known; none otherwise.
    PreviewHeaderMoreButton* moreButton() const;
    // The Screen Recording bar while it shows; none otherwise.
    ScreenshotPermissionBar* permissionBar() const;
    // The loading placeholder while it shows; none otherwise.
    QWidget* loadingPlaceholder() const;
    // The height of the section (header, content and bar); 0 when it draws nothing.
    double sectionHeight() const { return m_sectionHeight; }
    // The grid as last laid out, and the window whose card is highlighted.
    WindowPreviewGridLayout gridLayout() const { return m_gridGeometry; }
    std::optional<quint32> highlightedWindowID() const { return m_highlightedID; }
    // A change of highlight is fading between the cards.
    bool isSelectionAnimating() const;
    // The large icon card shown when the application has no windows or is not running; none otherwise.
    PreviewEmptyIconCard* emptyCard() const;
    // The scrolling grid's edge fades: the bottom always, the top once scrolled down.
    bool showsTopFade() const { return m_showsTopFade; }
    double gridTopFade() const { return m_gridGeometry.requiresScroll && m_showsTopFade ? WindowPreviewDrawerLayout::topFadeHeight : 0; }
    double gridBottomFade() const { return m_gridGeometry.requiresScroll ? WindowPreviewDrawerLayout::topFadeHeight : 0; }
    QScrollArea* gridScrollArea() const { return m_scroll; }
    // The loading or empty state's accessible text; empty when cards (or nothing) show.
    QString stateText() const;

    // The Screen Recording permission changed: the section and its bar follow at once.
    void screenRecordingDidChange();
    // The running applications changed: closes the drawer while it shows when the placed
    // application quit, and the current window's card follows the active application.
    void runningAppsDidChange(const QList<RunningAppInfo>& apps);
    // The quit rule: reserved entries never quit; a placed application still listed as running
    // stays; otherwise it quit when its process is gone.
    static bool placedAppQuit(const RunningAppInfo& placed, const QList<RunningAppInfo>& apps, bool processRunning);

    // The drawer's frame sizes the view: the cards' fixed heights never hold its window taller.
    QSize minimumSizeHint() const override { return {}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    // One card takes its window's new title.
    void retitleCard(quint32 windowID);
    void rebuildCards(const QList<WindowPreviewSnapshot>& snapshots, double barHeight);
    void applyFonts();
    void setCardsOnScreen(bool onScreen);
    void rebuildEmptyCard();
    void applyHighlight();
    void emptyCardPressed();
    void applyGridFade();
    void updateVisibleCards();
    void updateMoreButton();
    void updateRecentActivity();
    void updatePlayersContent();
    void updateUtilityContent();
    void updateVolumesContent();
    void updateLinkContent();
    void updateWebContent();
    ScreenRecordingEffectiveState screenRecordingState() const;
    double panelFontSize() const;

    WindowPreviewSessionControl& m_session;
    Callbacks m_callbacks;
    std::optional<RunningAppInfo> m_app;
    QString m_headerTitle;
    WindowPreviewDrawerContent m_content;
    WindowPreviewDrawerLayout m_layout;
    PreviewDrawerTitle* m_title = nullptr;
    QWidget* m_header = nullptr;
    QPointer<QWidget> m_headerActions;
    QList<HorizontalAppHoverAction> m_actions;
    std::function<void(const HorizontalAppHoverAction&)> m_performAction;
    PlayerStackDrawerSection* m_players = nullptr;
    WindowPreviewUtilityContent* m_utility = nullptr;
    WindowPreviewUtilityContent* m_volumes = nullptr;
    QPointer<QWidget> m_link;
    std::optional<QUuid> m_linkShortcutID;
    QPointer<QWidget> m_web;
    std::optional<QUuid> m_webShortcutID;
    PreviewHeaderMoreButton* m_more = nullptr;
    PreviewHeaderMoreButton::MenuProvider m_menuProvider;
    WindowPreviewLoadingCard* m_loading = nullptr;
    QWidget* m_barHost = nullptr;
    ScreenshotPermissionBar* m_bar = nullptr;
    WindowPreviewRecentActivityList* m_recent = nullptr;
    WindowPreviewRecentActivityList::Content m_recentContent;
    double m_sectionHeight = 0;
    QWidget* m_fallbackHost = nullptr;
    PreviewEmptyIconCard* m_empty = nullptr;
    qint64 m_emptyIconKey = 0;
    bool m_showsTopFade = false;
    QHash<quint32, WindowPreviewSnapshot> m_visibleCards;
    QGraphicsOpacityEffect* m_gridFade = nullptr;
    WindowPreviewGridLayout m_gridGeometry;
    std::optional<quint32> m_hoveredID;
    std::optional<quint32> m_highlightedID;
    QScrollArea* m_scroll = nullptr;
    WindowPreviewGridCanvas* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<WindowPreviewCard*> m_cards;
    bool m_cardsOnScreen = false;
    int m_gridColumns = 0;
};

} // namespace quaymark
