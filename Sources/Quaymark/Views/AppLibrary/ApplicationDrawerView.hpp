#pragma once

#include "Models/AppLibrary/ApplicationDrawerSection.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeState.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListView.hpp"
#include "Views/AppLibrary/ApplicationDrawerDocumentModel.hpp"

#include "Foundation/Scheduler.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace quaymark {

class ApplicationDrawerController;
class ApplicationLibraryService;
class ApplicationSearchIndexer;
struct ApplicationDrawerSettings;

namespace platform {
class Workspace;
} // namespace platform

// What the drawer's view works with; every pointer outlives the view.
struct ApplicationDrawerViewEnvironment {
    ApplicationLibraryService* library = nullptr;
    ApplicationDrawerController* controller = nullptr; // none: no holds
    Scheduler* scheduler = nullptr;
    // Opens a catalogue application, then tells whether it opened; the view records the launch.
    std::function<void(const LaunchpadAppInfo&, std::function<void(bool opened)>)> open;
    // Records a launch from the drawer (history and last-used date).
    std::function<void(const LaunchpadAppInfo&)> recordLaunch;
    // The running applications' catalogue ids, for the lights under the icons.
    std::function<QSet<QString>()> runningAppIDs;
    // Locked applications' catalogue ids (their icons carry the badge).
    std::function<QSet<QString>()> lockedAppIDs;
    // The item menu of an application in a section.
    std::function<ActionMenu(const LaunchpadAppInfo&, const QString& sectionID)> appMenu;
    // The hover bar's buttons of an application, and the blank area's menu (empty: the icon sizes).
    std::function<QList<ApplicationDrawerHoverAction>(const LaunchpadAppInfo&)> hoverActions;
    std::function<ActionMenu()> drawerSettingsMenu;
    std::function<QDateTime()> now; // empty: the current time
    // The pinned links as items, in order (empty: no pinned section), and the drops and orders
    // of the pinned and all-apps sections (empty: none taken).
    std::function<QList<LaunchpadAppInfo>()> linkApps;
    std::function<std::optional<QStringList>()> savedAllAppsOrder;
    std::function<void(const LaunchpadAppInfo&, const std::optional<QString>& beforeID)> pinApp;
    std::function<std::optional<LaunchpadAppInfo>(const QString& dockTileKey)> dockTileApp;
    std::function<void(const QString& dockTileKey, const std::optional<QString>& beforeID)> pinDockTile;
    std::function<void(const QStringList& ids)> commitPinnedOrder;
    std::function<void(const QStringList& ids)> commitAllOrder;
    // The running side of a section build over the visible applications: items, running section, lights.
    std::function<ApplicationDrawerRuntimeState(const QList<LaunchpadAppInfo>& visibleApps)> runtime;
    ApplicationDrawerSectionGridFactory makeGrid;
};

// The application drawer's content: a search field over the scrolling document of its sections
// (recently used, all applications, and the search results while a query is typed). It holds no
// catalogue of its own: every change of the library, the query or the settings rebuilds one value
// for the document view. Main thread only.
class ApplicationDrawerView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString pinnedSectionID = QStringLiteral("quaymark-links");
    static inline const QString recentSectionID = QStringLiteral("recent-used");
    static inline const QString allSectionID = QStringLiteral("all");
    static inline const QString searchSectionID = QStringLiteral("search");
    // The recent section shows the newest used applications, at most this many.
    static constexpr int kRecentLimit = 24;
    static constexpr double kHorizontalPadding = 14;

    explicit ApplicationDrawerView(ApplicationDrawerViewEnvironment environment, QWidget* parent = nullptr);
    ~ApplicationDrawerView() override;

    QLineEdit* searchField() const { return m_search; }
    ApplicationDrawerAppListView::DrawerScrollView* scrollView() const { return m_scroll; }
    const QList<ApplicationDrawerSection>& sections() const { return m_value.sections; }
    // The sections' value as last handed to the document view.
    const ApplicationDrawerAppListView& value() const { return m_value; }
    // The first result of the current query, opened by Return.
    std::optional<LaunchpadAppInfo> firstSearchResult() const;
    bool isIndexReady() const { return m_indexReady; }
    // Reads the running and locked applications again (they changed outside the library).
    void refresh() { rebuild(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void libraryChanged();
    void rebuild();
    QList<ApplicationDrawerSection> buildSections() const;
    ApplicationDrawerGridApp gridApp(const LaunchpadAppInfo& app) const;
    bool openApp(const LaunchpadAppInfo& app);
    QDateTime now() const;

    ApplicationDrawerViewEnvironment m_environment;
    std::unique_ptr<ApplicationDrawerSettings> m_settings;
    std::unique_ptr<ApplicationSearchIndexer> m_indexer;
    ApplicationSearchService::Index m_index;
    std::optional<QStringList> m_indexedFacts; // what the last index build was given
    bool m_indexReady = false;
    QLineEdit* m_search = nullptr;
    ApplicationDrawerAppListView::DrawerScrollView* m_scroll = nullptr;
    ApplicationDrawerAppListView m_value;
    QSet<QString> m_running;
    QSet<QString> m_locked;
    bool m_recentExpanded = false;
};

} // namespace quaymark
