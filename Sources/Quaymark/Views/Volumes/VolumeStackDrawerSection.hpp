#pragma once

#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"
#include "Views/Volumes/VolumeCardMaker.hpp"
#include "Views/WindowPreviews/WindowPreviewUtilityContent.hpp"

#include <QHash>
#include <QPointer>

#include <functional>

class QLabel;
class QScrollArea;

namespace quaymark {

class AppState;

// The volumes drawer's content in the window-preview drawer: a 52-point header (icon, "Volumes",
// the header actions) and one 280-point card per listed volume in the list's own order, scrolling
// without indicators when they do not fit. It re-fits the drawer when the number of volumes
// changes, closes it (the panel protected under the pointer) when one or none is left, and has
// the title and actions refreshed when the number of mounted volumes changes. Main thread.
class VolumeStackDrawerSection final : public WindowPreviewUtilityContent {
    Q_OBJECT
public:
    static constexpr double sectionWidth = 280;

    struct Hooks {
        std::function<void()> requestFrameReconcile;
        std::function<void()> refreshTitle;
        std::function<void()> refreshActions;
        // Keeps the main panel while the pointer rests where it is.
        std::function<void()> protectPanelAtPointer;
        // Closes the drawer, not at once.
        std::function<void()> closeDrawer;
    };

    VolumeStackDrawerSection(AppState& state, VolumeCardMaker cards, Hooks hooks, QWidget* parent = nullptr);

    void setTitle(const QString& title) override;
    void setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                          std::function<void(const HorizontalAppHoverAction&)> perform) override;

    // The cards in the order shown, and the volume ids they show.
    QList<QWidget*> cards() const;
    QStringList cardIDs() const { return m_order; }
    QLabel* title() const { return m_title; }
    QWidget* headerActions() const { return m_actions; }
    QWidget* header() const { return m_header; }
    QScrollArea* cardsArea() const { return m_scroll; }
    // The cards do not fit the height the section is given: they scroll.
    bool isScrolling() const;

private:
    void reload();
    void volumesChanged();

    AppState& m_state;
    VolumeCardMaker m_maker;
    Hooks m_hooks;
    qsizetype m_shownCount = 0;
    qsizetype m_shownMountedCount = 0;
    QStringList m_order;
    QHash<QString, QWidget*> m_cards;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QPointer<QWidget> m_actions;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
};

} // namespace quaymark
