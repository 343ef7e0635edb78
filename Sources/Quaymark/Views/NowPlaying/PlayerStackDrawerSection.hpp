#pragma once

#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Support/Settings/SettingsCategory.hpp"
#include "Views/NowPlaying/PlayerDrawerRows.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quaymark {

class PlayerIconButton;

// What the player drawer lists, from the central state's published lists.
struct PlayerStackDrawerSectionContent {
    struct CurrentRow {
        NowPlayingInfo item;
        bool isFront = false;
    };
    // Both lists empty: one large empty state instead of the two sections.
    bool showsFullEmptyState = true;
    QList<CurrentRow> current;
    QList<NowPlayingInfo> history;
    // The History header offers its clear button.
    bool offersClearHistory = false;
    // The source blocked last, for the notice under the sections.
    std::optional<QString> noticeSourceKey;
    // The height of the full empty state (room for the notice under it when there is one).
    double emptyStateHeight = 350;

    // The front row is the first of the now-playing items ordered by the front rules; none when
    // nothing plays.
    static PlayerStackDrawerSectionContent make(const QList<NowPlayingInfo>& drawerItems,
                                                const QList<NowPlayingInfo>& recentItems,
                                                const QList<NowPlayingInfo>& nowPlayingItems,
                                                const std::optional<QString>& frontNowPlayingID,
                                                const std::optional<QString>& lastBlockedSource);
    static PlayerStackDrawerSectionContent make(const AppState& state);
};

// The player drawer's content in the window-preview drawer: a title row, then in a scroll view the
// Current players and the History, or one empty state when both are empty, and the notice of the
// source blocked last with Manage and Undo. It only reads the central state and calls it; rows are
// kept by item id so a row keeps its hover and expansion while its item stays.
class PlayerStackDrawerSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr double sectionWidth = 280;
    static constexpr double titleRowHeight = 52;

    struct Hooks {
        // The drawer fits its window to the content height; none: nothing asked.
        std::function<void()> requestFrameReconcile;
        // Opens the settings window on a page; none: there is no settings window to open.
        std::function<void(SettingsCategory)> openSettings;
    };

    PlayerStackDrawerSection(PlayerDrawerEnvironment environment, Hooks hooks, QWidget* parent = nullptr);
    ~PlayerStackDrawerSection() override;

    // Buttons at the end of the title row; none: the row ends in its spacer.
    void setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                          std::function<void(const HorizontalAppHoverAction&)> perform);

    const PlayerStackDrawerSectionContent& content() const { return m_content; }
    QList<PlayerDrawerRow*> currentRows() const;
    QList<PlayerRecentRow*> historyRows() const;
    PlayerIconButton* clearHistoryButton() const { return m_clear; }
    QWidget* emptyState() const { return m_emptyState; }
    QWidget* notice() const { return m_notice; }
    QLabel* noticeText() const { return m_noticeText; }
    QAbstractButton* manageButton() const { return m_manage; }
    QAbstractButton* undoButton() const { return m_undo; }
    QWidget* headerActions() const { return m_actions; }
    // The visible texts of the section headers and empty lines, top to bottom.
    QStringList visibleTexts() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void syncCurrentRows();
    void syncHistoryRows();
    double panelFontSize() const;

    PlayerDrawerEnvironment m_environment;
    Hooks m_hooks;
    PlayerStackDrawerSectionContent m_content;
    qsizetype m_shownCurrentCount = -1;
    qsizetype m_shownHistoryCount = -1;
    std::optional<QString> m_shownNotice;

    QWidget* m_titleRow = nullptr;
    QLabel* m_title = nullptr;
    QPointer<QWidget> m_actions;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_sections = nullptr;
    QLabel* m_currentHeader = nullptr;
    QLabel* m_currentEmpty = nullptr;
    QWidget* m_currentList = nullptr;
    QLabel* m_historyHeader = nullptr;
    PlayerIconButton* m_clear = nullptr;
    QLabel* m_historyEmpty = nullptr;
    QWidget* m_historyList = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    QAbstractButton* m_manage = nullptr;
    QAbstractButton* m_undo = nullptr;
    QHash<QString, PlayerDrawerRow*> m_currentRows;
    QHash<QString, PlayerRecentRow*> m_historyRows;
};

} // namespace quaymark
