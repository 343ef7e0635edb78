#pragma once

#include "Models/LinkPreviews/LinkPreviewContent.hpp"
#include "Shortcuts/ShortcutItem.hpp"
#include "Views/LinkPreviews/LinkPreviewCard.hpp"
#include "Views/WindowPreviews/WindowPreviewGridLayout.hpp"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace quaymark {

class AppState;
class LinkShortcutPreviewStore;
class PreviewDrawerTitle;

// The window-preview drawer's content for a link shortcut: a title row with the shortcut's icon
// and title, then by the store's content the cards (a folder's newest items, the file, or the
// link's application), a permission card, or the empty-folder or not-found notice. A card of a
// folder's item opens that item; any other card launches the shortcut as a click on it would.
class LinkShortcutPreviewSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr double topPadding = 10;
    static constexpr double titleRowHeight = 24;
    static constexpr double stackSpacing = 8;
    static constexpr double noticeHeight = 150;
    static constexpr double blankStackHeight = 182;
    static constexpr double smallestMaximumHeight = 112;

    struct Binding {
        // Closes the window-preview drawer (at once when true).
        std::function<void(bool immediately)> closeDrawer;
        std::function<void()> prepareForContentActivation;
        // Opens a folder's item.
        std::function<void(const QUrl&)> openURL;
        // Launches the shortcut (AppState's launch).
        std::function<void(const ShortcutItem&)> launch;
        LinkPreviewCard::Environment cards;
    };

    LinkShortcutPreviewSection(QUuid shortcutID, AppState& state, LinkShortcutPreviewStore& store, Binding binding,
                               QWidget* parent = nullptr);

    const QUuid& shortcutID() const { return m_shortcutID; }
    void setIcon(std::optional<QIcon> icon);
    // The shortcut, or none once it was deleted.
    std::optional<ShortcutItem> shortcut() const;

    // The stack's height without the top padding: the grid's + 32 with cards, else 182.
    double stackHeight() const { return m_stackHeight; }
    WindowPreviewGridLayout gridLayout() const { return m_layout; }
    QList<LinkPreviewCard*> cards() const { return m_cards; }
    std::optional<LinkPreviewCard::Target> highlightedTarget() const { return m_highlighted; }
    PreviewDrawerTitle* title() const { return m_title; }
    // The permission card, or the notice's text, while it shows; none otherwise.
    QWidget* permissionCard() const { return m_permission; }
    QString noticeText() const { return m_noticeText; }

    // The card's hover: entering takes the highlight; leaving clears it only when it still
    // belongs to that card.
    void cardHoverChanged(const LinkPreviewCard::Target& target, bool hovering);
    void activateCard(const LinkPreviewCard::Target& target);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void relayout();
    void applyHighlight();
    double panelFontSize() const;

    QUuid m_shortcutID;
    QPointer<AppState> m_state;
    QPointer<LinkShortcutPreviewStore> m_store;
    Binding m_binding;
    std::optional<QIcon> m_icon;
    std::optional<LinkPreviewContent> m_content;
    WindowPreviewGridLayout m_layout;
    double m_stackHeight = blankStackHeight;
    PreviewDrawerTitle* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_permission = nullptr;
    QWidget* m_notice = nullptr;
    QString m_noticeText;
    QList<LinkPreviewCard*> m_cards;
    std::optional<LinkPreviewCard::Target> m_hovered;
    std::optional<LinkPreviewCard::Target> m_highlighted;
    bool m_built = false;
};

} // namespace quaymark
