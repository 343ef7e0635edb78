#pragma once

#include "Models/DockTiles/DockUtilityItem.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Views/WindowPreviews/WindowPreviewGridLayout.hpp"
#include "Views/WindowPreviews/WindowPreviewUtilityContent.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace quaymark {

class AppState;
class PreviewDrawerTitle;
class TrashPreviewCard;

// What the window-preview drawer shows for a utility tile (the Trash) instead of window pictures:
// a title row with the header's actions, or the empty-trash confirmation while it is asked for,
// over one card: the Trash's figures, or a permission card while they cannot be read.
class DockUtilityPreviewSection final : public WindowPreviewUtilityContent {
    Q_OBJECT
public:
    static constexpr double topPadding = 10;
    static constexpr double titleRowHeight = 24;
    static constexpr double stackSpacing = 8;
    static constexpr double titleSpacing = 7;
    static constexpr double smallestMaximumHeight = 112;

    // The drawer's placement holds the confirmation flag; the section reads and clears it.
    struct Binding {
        std::function<bool()> isConfirmingEmptyTrash;
        std::function<void(bool)> setConfirmingEmptyTrash;
        // Closes the window-preview drawer, at once or animated.
        std::function<void(bool immediately)> closeDrawer;
    };

    DockUtilityPreviewSection(DockUtilityItem item, AppState& state, Binding binding, QWidget* parent = nullptr);

    void setTitle(const QString& title) override;
    void setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                          std::function<void(const HorizontalAppHoverAction&)> perform) override;
    // Follows the confirmation flag after the drawer changed it.
    void confirmationChanged();

    // The card grid for the offered height: one 240-wide card, 150 tall unless the height is short.
    static WindowPreviewGridLayout layout(double availableWidth, double totalHeight);
    // The whole stack's height: the grid, the title row and their spacing.
    static double stackHeight(const WindowPreviewGridLayout& layout) { return layout.gridHeight + titleRowHeight + stackSpacing; }

    DockUtilityItem item() const { return m_item; }
    bool showsConfirmation() const;
    TrashPreviewCard* trashCard() const { return m_trashCard; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* emptyButton() const { return m_empty; }
    QWidget* headerActionsCard() const { return m_actionsCard; }
    QScrollArea* scrollArea() const { return m_scroll; }
    PreviewDrawerTitle* titleView() const { return m_title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double panelFontSize() const;
    void rebuildTrailing();
    void rebuildCard();
    void relayout();
    void stateChanged();

    DockUtilityItem m_item;
    QPointer<AppState> m_state;
    Binding m_binding;
    QString m_titleText;
    QList<HorizontalAppHoverAction> m_actions;
    std::function<void(const HorizontalAppHoverAction&)> m_perform;

    PreviewDrawerTitle* m_title = nullptr;
    QWidget* m_trailing = nullptr;
    QHBoxLayout* m_trailingLayout = nullptr;
    QWidget* m_confirmation = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_empty = nullptr;
    QPointer<QWidget> m_actionsCard;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QPointer<QWidget> m_card;
    TrashPreviewCard* m_trashCard = nullptr;
    // What the reactions compare against: they run on changes, never on the first showing.
    int m_lastItemCount = 0;
    bool m_lastUnavailable = false;
    bool m_lastShowsTrash = true;
};

} // namespace quaymark
