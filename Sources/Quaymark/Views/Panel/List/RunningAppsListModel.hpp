#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Models/RunningAppsList/VerticalWindowOrder.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// What the list is built from: the running applications and volumes of the central state and the
// user's saved orders.
struct RunningAppsListInputs {
    QList<RunningAppInfo> runningApps;
    QList<MountedVolumeInfo> mountedVolumes;
    QStringList horizontalOrder;
    QStringList verticalOrder;
    VerticalWindowOrder windowOrder;
    QSet<QString> hiddenAppIDs;
    RunningChildListDensity density = RunningChildListDensity::comfortable;
};

// Answers of subsystems the list asks about an application's content. An empty function means
// the subsystem is not there: no tabs, no conversations, nobody excluded or locked.
struct RunningAppsListContent {
    // The scripted browser's tabs of a window.
    std::function<std::optional<ChromeWindowTabsInfo>(const WindowInfo&)> chromeTabs;
    // The tabs read through Accessibility (or Dia's scripts) of a window.
    std::function<std::optional<GenericWindowTabsInfo>(const WindowInfo&)> genericTabs;
    // Whether a window has tabs read through accessibility that the list shows, and whether it is private.
    std::function<bool(const WindowInfo&)> hasVisibleGenericTabs;
    std::function<bool(const WindowInfo&)> isPrivateGenericWindow;
    // The conversation projects shown under an application.
    std::function<QList<DivedSidebarProjectInfo>(const RunningAppInfo&)> conversationProjects;
    // Applications a policy leaves out of the vertical list (none when empty).
    std::function<bool(const RunningAppInfo&)> excludedFromVerticalList;
    // Programs waiting for access: listed in the locked-programs row instead.
    std::function<bool(const RunningAppInfo&)> isLocked;
    // A browser whose access snapshot says its rows are read by a browser path: a window without
    // tabs read yet then shows no rows.
    std::function<bool(const RunningAppInfo&)> hasBrowserAccessSnapshot;
    // What the row of a browser window whose accessibility tree stays empty tells the user; none for
    // every other window.
    std::function<std::optional<QString>(const RunningAppInfo&, const WindowInfo&)> treelessWindowHint;
};

// One group section of an application block.
struct RunningAppsListSection {
    QString groupID;
    std::optional<WindowInfo> window; // none for an application group
    bool showsHeader = false;         // more than one group of the whole list has content
    double topPadding = 0;
    bool showsDivedContent = false;   // the application's conversations go under this window
    // The application's conversation projects, in the order the assistant lists them, on the
    // section that shows them.
    QList<DivedSidebarProjectInfo> conversationProjects;
    bool rowsWithheld = false;        // a browser window whose tabs are not read yet
    std::optional<QString> treelessHint; // the window's tree stays empty: what the user can do
    QList<ChromeTabInfo> chromeTabs;  // the scripted browser's tabs of the window, in window order
    QList<GenericTabInfo> genericTabs; // the tabs read through Accessibility, in strip order
    // The window's tab records as the tab lists take them: the Chrome window when the central
    // state has one for it (a Chrome tab list, even when empty), else the accessibility tab list.
    std::optional<ChromeWindowTabsInfo> chromeWindow;
    std::optional<GenericWindowTabsInfo> genericWindow;

    bool operator==(const RunningAppsListSection&) const = default;
};

// An application of the vertical list with its group sections.
struct RunningAppsListBlock {
    enum class Kind { notes, windows, conversations, empty };

    QString appID;
    Kind kind = Kind::empty;
    QList<RunningAppsListSection> sections;
};

// The rules of the running-apps list, without any widget: which applications are listed and in
// which order, their groups and ids, their visible windows, and which sections exist. Widgets
// rebuild their rows by application id from it.
class RunningAppsListModel : public QObject {
    Q_OBJECT
public:
    explicit RunningAppsListModel(QObject* parent = nullptr);

    void setInputs(RunningAppsListInputs inputs);
    void setContent(RunningAppsListContent content);
    const RunningAppsListInputs& inputs() const { return m_inputs; }
    const RunningAppsListContent& content() const { return m_content; }

    // The applications of the tile strip in saved order.
    const QList<RunningAppInfo>& horizontalApps() const { return m_horizontal; }
    // The running applications of the vertical list in saved order, without hidden and excluded ones.
    const QList<RunningAppInfo>& verticalApps() const { return m_vertical; }
    const QList<RunningAppInfo>& unlockedApps() const { return m_unlocked; }
    const QList<RunningAppInfo>& lockedApps() const { return m_locked; }
    const QList<PanelListGroup>& groups() const { return m_groups; }
    const std::optional<QString>& firstGroupID() const { return m_firstGroupID; }
    const QList<RunningAppsListBlock>& blocks() const { return m_blocks; }
    const RunningAppInfo* app(const QString& id) const;
    const RunningAppsListBlock* block(const QString& appID) const;

    // --- The rules, usable on their own ---------------------------------------------------------
    // Running applications in the saved order: saved ids first, in their order, then the others.
    static QList<RunningAppInfo> inSavedOrder(const QList<RunningAppInfo>& apps, const QStringList& order);
    // The windows the list shows: without Finder windows titled like a mounted volume.
    static QList<WindowInfo> visibleWindows(const RunningAppInfo& app, const QList<MountedVolumeInfo>& volumes);
    // The notes sidebar of Notion and Obsidian applies (running, bundle "notion.id" or "md.obsidian").
    static bool allowsNotesSidebar(const RunningAppInfo& app);
    static QString appGroupID(const QString& appID);
    static QString windowGroupID(const WindowInfo& window, const std::optional<ChromeWindowTabsInfo>& chromeTabs);
    // The saved vertical order after the visible applications were put into `visibleIDs` order.
    static QStringList mergedVerticalAppOrder(const QStringList& saved, const QStringList& visibleIDs,
                                              const QList<RunningAppInfo>& runningApps);
    // Everything a tile draws of its application, as one text: equal texts need no redraw.
    // What a tile draws or acts on; equal values mean an unchanged tile.
    struct TileDrawn {
        QString id;
        QString name;
        int badge = 0;
        qint64 iconKey = 0;
        bool isRunning = false;
        std::optional<QString> bundleIdentifier;
        std::optional<QUrl> bundleURL;
        bool operator==(const TileDrawn&) const = default;
    };
    static TileDrawn tileDrawKey(const RunningAppInfo& app);
    static double windowItemSpacing(RunningChildListDensity density);
    static double windowRowMinHeight(RunningChildListDensity density);

    static constexpr double verticalAppGroupSpacing = 6;
    static constexpr double verticalWindowSectionInset = 6;
    static constexpr double timelineSectionSpacing = 10;

Q_SIGNALS:
    // After every rebuild. `changedAppIDs` holds the listed applications whose block differs
    // (new ones included); `orderChanged` tells that the listed ids or their order changed.
    void listChanged(const QStringList& changedAppIDs, bool orderChanged);
    // The tile strip's applications or their order, icons or badges changed.
    void tilesChanged();
    // After every rebuild: the records behind the tiles (process ids, windows, ...) may be new even
    // when nothing drawn changed.
    void tileRecordsChanged();

private:
    void rebuild();
    // Per listed application, worked out once per rebuild.
    struct AppWindows {
        QList<WindowInfo> windows; // visible, in saved order
        QList<std::optional<ChromeWindowTabsInfo>> chromeTabs;
        QList<DivedSidebarProjectInfo> projects;
    };
    QList<PanelListGroup> buildGroups(const QList<AppWindows>& details) const;
    RunningAppsListBlock buildBlock(const RunningAppInfo& app, const AppWindows& details) const;
    std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo& window) const;
    QList<DivedSidebarProjectInfo> projects(const RunningAppInfo& app) const;

    RunningAppsListInputs m_inputs;
    RunningAppsListContent m_content;
    QList<RunningAppInfo> m_horizontal;
    QList<RunningAppInfo> m_vertical;
    QList<RunningAppInfo> m_unlocked;
    QList<RunningAppInfo> m_locked;
    QList<PanelListGroup> m_groups;
    std::optional<QString> m_firstGroupID;
    QSet<QString> m_groupsWithoutContent;
    QSet<QString> m_contentGroupIDs;
    QList<RunningAppsListBlock> m_blocks;
    QHash<QString, qsizetype> m_appIndex;   // id -> index in m_inputs.runningApps
    QHash<QString, qsizetype> m_blockIndex; // id -> index in m_blocks
    // What a block's rows draw or act on; equal values mean an unchanged block.
    struct BlockDrawn {
        QString name;
        int badge = 0;
        qint64 iconKey = 0;
        bool isRunning = false;
        bool isActive = false;
        qint64 pid = 0;
        std::optional<QUrl> bundleURL;
        RunningAppsListBlock::Kind kind = RunningAppsListBlock::Kind::empty;
        RunningChildListDensity density{};
        QList<RunningAppsListSection> sections;
        bool operator==(const BlockDrawn&) const = default;
    };
    QHash<QString, BlockDrawn> m_blockKeys; // id -> what the block showed last time
    QList<TileDrawn> m_tileKeys;
};

} // namespace quaymark
