#pragma once

#include "Services/SettingsDrawer/SettingsDrawerGroup.hpp"
#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupList.hpp"
#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quaymark {

class DrawerSearchField;
class DrawerSearchReset;
class IconDragController;
class NotificationCenter;
class Scheduler;
class SettingsDrawerActions;
class SettingsDrawerDragReorder;
class SettingsDrawerGroupView;
class SettingsDrawerRecentUseTracker;
class SettingsDrawerTile;
class VeroVavoroService;

// What the settings drawer's view works with; every pointer outlives the view.
struct SettingsDrawerViewEnvironment {
    Scheduler* scheduler = nullptr;              // the delayed search clear and spinners; none: no delayed clear
    NotificationCenter* notifications = nullptr; // none: the shared one
    VeroVavoroService* veroVavoroes = nullptr;   // none: the shared one
    SettingsDrawerRecentUseTracker* recentUse = nullptr; // none: no recently used group
    SettingsDrawerActions* actions = nullptr;    // what a tile does; none: nothing
    QuaymarkConfigurationStore* configuration = nullptr; // none: the widget tree's or the shared one
    // The tiles offered, every tile known and the categories, in catalogue order (none: the
    // program's catalogue).
    std::function<QList<SettingsDrawerItem>()> availableItems;
    std::function<QList<SettingsDrawerItem>()> knownItems;
    std::function<QList<SettingsDrawerCategory>()> categories;
    // Hides the drawer (animated, with its close announcement).
    std::function<void()> closeDrawer;
    IconDragController* iconDrags = nullptr; // the drags' controller; none: the shared one
};

// The settings drawer's content: the title and search field over the scrolling groups (recently
// used, then the categories in the user's order; the results while searching) or an empty state.
// Follows the drawer's show and close announcements. Main thread only.
class SettingsDrawerView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDrawerView(SettingsDrawerViewEnvironment environment, QWidget* parent = nullptr);
    ~SettingsDrawerView() override;

    DrawerSearchField* searchField() const { return m_search; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QPushButton* systemSettingsSearchButton() const { return m_systemSearchButton; }
    bool isShowingEmptyView() const;
    const QList<SettingsDrawerGroup>& groups() const { return m_groups; }
    QList<SettingsDrawerGroupView*> groupViews() const { return m_groupViews; }
    SettingsDrawerGroupView* groupView(const QString& groupID) const;
    SettingsDrawerTile* tile(const QString& groupID, const QString& itemID) const;
    const SettingsDrawerSearch& search() const { return m_searchIndex; }
    const SettingsDrawerSettings& settings() const { return *m_settings; }
    SettingsDrawerDragReorder* dragReorder() const { return m_drag; }
    // The user's saved arrangement, and storing a new one.
    SettingsDrawerSavedLayout savedLayout() const;
    void storeLayout(const SettingsDrawerSavedLayout& layout);
    QString effectiveCategoryID(const SettingsDrawerItem& item) const;
    // Moves a tile to the end of another category (the context menu's "Move To").
    void moveItem(const SettingsDrawerItem& item, const QString& categoryID);
    // Drops saved entries of tiles the catalogue no longer knows.
    void pruneSavedLayout();

    QString searchText() const { return m_searchText; }
    bool isSearchActive() const { return SettingsDrawerSearch::isActive(m_searchText); }
    QList<SettingsDrawerItem> searchedItems() const;
    std::optional<SettingsDrawerItem> selectedSearchItem() const;
    int selectedSearchIndex() const { return m_selectedSearchIndex; }
    const std::optional<QString>& hoveredGroupID() const { return m_hoveredGroupID; }
    int scrollResetToken() const { return m_scrollResetToken; }
    // The grid for the current width.
    struct Grid {
        double itemWidth = SettingsDrawerMetrics::itemMinWidth;
        int columnCount = 1;
    };
    Grid grid() const;
    static Grid gridLayout(double availableWidth);
    // The empty search's button, which opens the desktop's settings, and its tip for the query.
    static QString systemSearchTitle();
    static QString systemSearchHelp(const QString& query);
    // The quick switches' states, empty without the service.
    const QHash<VeroVavoroKind, VeroVavoroState>& switchStates() const;
    bool isDisabledItem(const SettingsDrawerItem& item) const;
    // The menu of a tile: its first action, then "Move To" with every category.
    ActionMenu contextMenu(const SettingsDrawerItem& item) const;

    // The drawer was shown or closed (its announcements call these).
    void drawerDidShow();
    void drawerDidClose();
    // Builds the groups again from the catalogue, the saved layout and the state.
    void reload();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmptyView();
    SettingsDrawerGroupInput groupInput() const;
    // Gives the search index the catalogue's tiles without the switches not offered; true when
    // that changed them.
    bool applyOfferedItems();
    QList<SettingsDrawerItem> hiddenItems() const;
    void rebuildGroups(bool force);
    void refreshTiles();
    void fadeInGroups();
    void refreshSearchField();
    void refreshEmptyView();
    SettingsDrawerTile* makeTile(const SettingsDrawerItem& item, const SettingsDrawerGroup& group, double itemWidth,
                                 bool rowHasSwitchControl);
    void setHoveredItem(const QString& key, bool entered);
    void setHoveredGroup(const QString& groupID, bool entered);
    void searchTextChanged(const QString& text);
    void submitSearch();
    void activate(const SettingsDrawerItem& item);
    void openSystemSettingsSearch();
    void closeDrawer();
    // A kept query is selected only when the drawer shows again after a close (typing then
    // replaces it); a show of the drawer still on screen leaves what is being typed alone.
    void resetSearchPromptIfNeeded(bool reopened);
    void focusSearchField();
    void scrollToTop();
    void scrollToSelected();
    void finishDrags();
    QList<SettingsDrawerItem> knownItems() const;
    QList<SettingsDrawerCategory> categories() const;
    double panelFontSize() const;

    SettingsDrawerViewEnvironment m_environment;
    std::unique_ptr<SettingsDrawerSettings> m_settings;
    std::unique_ptr<DrawerSearchReset> m_searchReset;
    SettingsDrawerSearch m_searchIndex;
    QObject m_observerContext;
    SettingsDrawerDragReorder* m_drag = nullptr;

    QLabel* m_title = nullptr;
    DrawerSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_groupsLayout = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QPushButton* m_systemSearchButton = nullptr;

    QList<SettingsDrawerItem> m_catalogItems; // the tiles the catalogue offers, switches not offered included
    QList<SettingsDrawerGroup> m_groups;
    QList<SettingsDrawerGroupView*> m_groupViews;
    Grid m_builtGrid;
    double m_builtFontSize = 0;
    QString m_searchText;
    int m_selectedSearchIndex = 0;
    std::optional<QString> m_hoveredItemKey;
    std::optional<QString> m_hoveredGroupID;
    int m_scrollResetToken = 0;
    bool m_didAppear = false;
    bool m_closedSinceShow = true; // no show yet, or a close announced since the last
};

} // namespace quaymark
