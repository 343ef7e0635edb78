#pragma once

#include "Models/HorizontalAppHoverAction.hpp"
#include "Models/RunningAppInfo.hpp"
#include "Models/WindowPreviewTypes.hpp"
#include "Views/WindowPreviewGridLayout.hpp"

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
class WindowPreviewCardWidget;
class PreviewEmptyIconCard;
class PreviewPlaceholderCard;
class WindowPreviewGridCanvas;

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

// The content of the window-preview drawer. For a real application: a header with its name, then
// a card per window of the session (picture or fallback, title, minimised / full-screen / other
// desktop marks, close / minimise / full-screen buttons); a click on a card activates its window.
// The player, volume, Trash and shortcut contents are sections of their own drawers and show
// nothing here yet. Holds no state beyond its presentation; reads the session on every change.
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

    WindowPreviewDrawerContent content() const { return m_content; }
    WindowPreviewDrawerLayout currentLayout() const { return m_layout; }
    QList<WindowPreviewCardWidget*> cards() const { return m_cards; }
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
    // The loading or empty text shown instead of cards; empty when cards (or nothing) show.
    QString stateText() const;

    // The running applications changed: closes the drawer while it shows when the placed
    // application quit.
    void runningAppsDidChange(const QList<RunningAppInfo>& apps);
    // The quit rule: reserved entries never quit; a placed application still listed as running
    // stays; otherwise it quit when its process is gone.
    static bool placedAppQuit(const RunningAppInfo& placed, const QList<RunningAppInfo>& apps, bool processRunning);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    void rebuildCards(const QList<WindowPreviewSnapshot>& snapshots);
    void applyFonts();
    void setCardsOnScreen(bool onScreen);
    void rebuildEmptyCard();
    void applyHighlight();
    void emptyCardPressed();
    void applyGridFade();
    void updateVisibleCards();
    double panelFontSize() const;

    WindowPreviewSessionControl& m_session;
    Callbacks m_callbacks;
    std::optional<RunningAppInfo> m_app;
    QString m_headerTitle;
    WindowPreviewDrawerContent m_content;
    WindowPreviewDrawerLayout m_layout;
    QLabel* m_title = nullptr;
    QWidget* m_header = nullptr;
    QPointer<QWidget> m_headerActions;
    PreviewPlaceholderCard* m_loading = nullptr;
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
    QList<WindowPreviewCardWidget*> m_cards;
    bool m_cardsOnScreen = false;
    int m_gridColumns = 0;
};

// One window's card: picture (or the application's icon on a plain card), title, marks and action
// buttons.
class WindowPreviewCardWidget final : public QWidget {
    Q_OBJECT
public:
    WindowPreviewCardWidget(WindowPreviewSnapshot snapshot, QWidget* parent = nullptr);

    void setContent(const WindowPreviewSnapshot& snapshot, const std::optional<QImage>& thumbnail,
                const std::optional<QIcon>& appIcon, double fontSize);
    const WindowPreviewSnapshot& snapshot() const { return m_snapshot; }
    // The caption row under the picture, shown when the grid holds two or more cards.
    void setShowsCaption(bool shows);
    bool showsCaption() const { return m_showsCaption; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    std::function<void(bool hovered)> onHoverChange;
    bool showsThumbnail() const { return m_thumbnail.has_value(); }
    // The marks drawn on the picture, as their texts.
    QStringList markTexts() const;
    QWidget* actionButton(WindowPreviewAction action) const;

    std::function<void()> onActivate;
    std::function<void(WindowPreviewAction)> onAction;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF pictureRect() const;
    void placeButtons();

    WindowPreviewSnapshot m_snapshot;
    std::optional<QImage> m_thumbnail;
    std::optional<QIcon> m_appIcon;
    double m_fontSize = 14;
    bool m_hovered = false;
    bool m_showsCaption = false;
    bool m_highlighted = false;
    QHash<int, QWidget*> m_buttons;
};

} // namespace quaymark
