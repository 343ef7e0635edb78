#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/Notes/NotesSectionPlacement.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupHeader.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quaymark {

class BrowserTabListView;
class BrowserTabRowsController;
class DivedSidebarRowsView;
class DivedSidebarViewState;
class PanelListNavigator;
class RunningAppsGroupDrag;
class RunningAppsState;
class TabRowFrameRegistry;
class VerticalListRowMotion;

// One application of the vertical list: its group sections, one per window with content (a
// header with the application's name only while more than one group of the list has content),
// each with its window row and the window's tab list. The row always holds the latest records of
// its application and windows; its widgets are made again only when what they draw changed, and
// a tab list rebuilds only the tab rows that changed. Window rows show the hover fill while the
// pointer is over them, the current window's row the current-item card; the list carries no
// badges (the tiles show the notification counts).
class RunningAppListRow : public QWidget {
    Q_OBJECT
public:
    RunningAppListRow(RunningAppsState* state, BrowserTabRowsController* tabRows = nullptr, QWidget* parent = nullptr);

    void update(const RunningAppInfo& app, const RunningAppsListBlock& block, const QList<PanelListGroup>& groups,
                double panelFontSize, RunningChildListDensity density);
    // The list's active window: its window row gets the current-item card.
    void setActiveWindowID(std::optional<quint32> windowID);
    // The group drag and the list's answers that the group headers use; headers made from now on.
    void setGroupHeaders(RunningAppsGroupDrag* drag, const PanelGroupHeaderHooks& hooks);
    const QString& appID() const { return m_app.id; }
    // The group sections shown, by group id, in order.
    QStringList sectionIDs() const { return m_sectionIDs; }
    QStringList headerIDs() const { return m_headerIDs; }
    QWidget* section(const QString& groupID) const;
    // The window rows, in order, and the windows whose row carries the current-item card.
    QList<QWidget*> windowRows() const;
    QList<quint32> currentWindowIDs() const;
    // The scripted browser's tab rows under their window rows, in order.
    QList<QWidget*> chromeTabRows() const;
    // The rows of the tabs read through Accessibility, under their window rows, in order.
    QList<QWidget*> genericTabRows() const;
    // The tab lists of the window sections, in order; the one of a window group, if any.
    QList<BrowserTabListView*> tabLists() const;
    BrowserTabListView* tabList(const QString& groupID) const { return m_tabLists.value(groupID); }
    // Whether a tab row stands for its browser window's active tab.
    static bool isActiveTabRow(const QWidget* row);
    // Whether a title or window row shows the hover fill.
    static bool isHovered(const QWidget* row);
    // The list's conversation state; the assistant's conversation rows are made from the next update.
    void setConversationState(DivedSidebarViewState* state);
    // The conversation rows under the application, if it shows any.
    DivedSidebarRowsView* conversationRows() const;
    // The notes under a Notion or Obsidian row, while its kind has a reader.
    NotionSidebarSection* notesSection() const { return m_notes.section(); }
    // How many times the sections were made (for checking that unchanged rows keep their widgets).
    int sectionBuildCount() const { return m_sectionBuilds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct WindowRow {
        QWidget* widget = nullptr;
        WindowInfo window;
    };
    void buildSections(const RunningAppsListBlock& block, const QList<PanelListGroup>& groups, double panelFontSize,
                       RunningChildListDensity density);
    void applyActiveWindow();
    // Hands every tab list its window's current tab records; each rebuilds only changed rows.
    void updateTabLists(const RunningAppsListBlock& block, double panelFontSize, RunningChildListDensity density);
    void updateConversationRows(const RunningAppsListBlock& block, double panelFontSize, RunningChildListDensity density);

    QPointer<RunningAppsState> m_state;
    QPointer<BrowserTabRowsController> m_tabRows;
    RunningAppInfo m_app;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_sections = nullptr;
    QList<WindowRow> m_windowRows;
    QHash<QString, BrowserTabListView*> m_tabLists; // by group id
    QHash<QString, DivedSidebarRowsView*> m_conversationRows; // by group id
    QPointer<DivedSidebarViewState> m_conversationState;
    NotesSectionPlacement m_notes;
    QStringList m_sectionIDs;
    QStringList m_headerIDs;
    // What the sections draw: they are made again only when it changes.
    struct SectionDrawn {
        QString groupID;
        bool showsHeader = false;
        double topPadding = 0;
        bool rowsWithheld = false;
        std::optional<QString> treelessHint;
        std::optional<quint32> windowID;
        QString windowTitle;
        // Which tab list the section holds; its tabs are handed to the list apart.
        std::optional<QString> chromeWindowID;
        bool hasGenericTabList = false;
        bool showsConversations = false;
        QString headerHelp;
        bool headerPrivate = false;
        bool operator==(const SectionDrawn&) const = default;
    };
    struct SectionsDrawn {
        double fontSize = -1;
        RunningChildListDensity density{};
        QString name;
        RunningAppsListBlock::Kind kind = RunningAppsListBlock::Kind::empty;
        qint64 headerIconKey = 0;
        QList<SectionDrawn> sections;
        bool operator==(const SectionsDrawn&) const = default;
    };
    std::optional<SectionsDrawn> m_sectionsKey;
    double m_fontSize = -1;
    std::optional<quint32> m_activeWindowID;
    int m_sectionBuilds = 0;
    QPointer<RunningAppsGroupDrag> m_groupDrag;
    PanelGroupHeaderHooks m_headerHooks;
};

// The vertical list: one row per listed application, kept by application id. Every row is handed
// its current records on each change of the model; a row redraws only what changed. Only the first
// applications up to the navigator's render limit have rows; the others follow as it grows. When
// the layout signature of the listed applications changes, the rows that stay slide to their new
// places (unless panel animation is off or the desktop asks for reduced motion).
class RunningAppsVerticalList : public QWidget {
    Q_OBJECT
public:
    RunningAppsVerticalList(RunningAppsListModel* model, RunningAppsState* state, QWidget* parent = nullptr);

    QStringList rowIDs() const;
    RunningAppListRow* row(const QString& appID) const;
    // How many rows were made since the list was made (for checking rebuild by id).
    int rowBuildCount() const { return m_rowBuilds; }
    // What the tab rows share: the list's multi-selection, active window and the panel's callbacks.
    BrowserTabRowsController* tabRows() const { return m_tabRowsController; }
    // How far group headers and row backgrounds reach beyond the rows' content on each side; the
    // list is laid out that much wider than its content.
    static constexpr int horizontalOverhang = 5;

    void setActiveWindowID(std::optional<quint32> windowID);
    const std::optional<quint32>& activeWindowID() const { return m_activeWindowID; }
    // The expansion sets, visible counts and opened thread of the conversation rows.
    DivedSidebarViewState* conversationState() const { return m_conversationState; }
    // Makes the group headers the handles of `drag`, with the list's answers in `hooks`.
    void setGroupHeaders(RunningAppsGroupDrag* drag, PanelGroupHeaderHooks hooks);
    // The group header shown for a group id, if any.
    PanelGroupHeader* groupHeader(const QString& groupID) const;
    // Whether rows are sliding to their places after a change of the list's layout signature.
    bool isContentMoving() const;

Q_SIGNALS:
    // The rows' slide after a change of the list ended: every row rests at its place.
    void contentMotionFinished();

private:
    void apply(bool orderChanged);

    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    BrowserTabRowsController* m_tabRowsController = nullptr;
    DivedSidebarViewState* m_conversationState = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHash<QString, RunningAppListRow*> m_rows;
    QStringList m_order;
    // The layout signature of the rows shown (none before the first list) and the rows' slide.
    std::optional<QStringList> m_shownSignature;
    VerticalListRowMotion* m_motion = nullptr;
    int m_rowBuilds = 0;
    std::optional<quint32> m_activeWindowID;
    QPointer<RunningAppsGroupDrag> m_groupDrag;
    PanelGroupHeaderHooks m_headerHooks;
    QPointer<PanelListNavigator> m_navigator;
    // Each application's row is registered under its application id.
    QPointer<TabRowFrameRegistry> m_rowFrames;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
};

} // namespace quaymark
