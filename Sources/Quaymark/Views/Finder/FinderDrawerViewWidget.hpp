#pragma once

#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"
#include "Views/Finder/FileList/FinderDrawerTableFileActions.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quaymark {

class DrawerSearchField;
class FinderDrawerColumnDrag;
class FinderDrawerController;
class FinderDrawerOnboardingView;
class FinderDrawerRecentLocationsButton;
class FinderDrawerFileListHost;
class FinderDrawerTableView;
class FinderDrawerPreviewPane;
class FinderDrawerSearchRow;
class FinderDrawerHeaderTools;
class FinderDrawerShowCoordinator;
class FinderDrawerVerticalScrollConfigurator;
class NotificationCenter;
class Scheduler;

// The Finder drawer's content: thin widgets over `FinderDrawerView`. The folded list of places
// (the first-use view) with its unfold button, or the header, the search row and the folder columns (rows of three) or
// the focused folder. Every change of the state redraws the part it touches.
class FinderDrawerViewWidget final : public QWidget {
    Q_OBJECT
public:
    // A state of its own when none is given; with a controller its sizes and closing follow it.
    explicit FinderDrawerViewWidget(FinderDrawerView* state = nullptr, FinderDrawerController* controller = nullptr,
                                    NotificationCenter* notifications = nullptr, QWidget* parent = nullptr);
    ~FinderDrawerViewWidget() override;

    FinderDrawerView& state() { return *m_state; }
    // The search row's line edit, and the drawers' search field around it.
    QLineEdit* searchField() const;
    DrawerSearchField* searchRow() const { return m_search; }
    QPushButton* unfoldButton() const;
    FinderDrawerOnboardingView* onboardingView() const { return m_onboarding; }
    QToolButton* backButton() const { return m_back; }
    // The title bar's fold button: back to the folded list of places.
    QToolButton* foldButton() const { return m_foldButton; }
    // The names of the folded list's places, in order.
    QStringList placeNames() const;
    // The titles of the columns on show, in order (empty in focused mode).
    QStringList columnTitles() const;
    // The entries of the column of that title, or of the focused list for an empty title.
    QStringList entryNames(const QString& columnTitle = QString()) const;
    // The list of the column of that title (the focused list for none), when on show.
    FinderDrawerTableView* entryList(const QString& columnTitle = QString()) const;
    FinderDrawerFileListHost& fileLists() { return *m_fileLists; }
    QString focusedTitle() const;
    // The foot's "Default Apps…" button runs the action; hidden without one.
    void setOpenDefaultApps(std::function<void()> action);
    // The inspector beside the focused list while the preview is on (the header's toggle).
    void setPreviewPane(FinderDrawerPreviewPane* pane);
    FinderDrawerPreviewPane* previewPane() const;
    QToolButton* previewToggle() const { return m_previewToggle; }
    FinderDrawerHeaderTools* headerTools() const { return m_headerTools; }
    FinderDrawerColumnDrag* columnDrag() const { return m_columnDrag; }
    FinderDrawerShowCoordinator* showCoordinator() const { return m_showCoordinator; }
    FinderDrawerVerticalScrollConfigurator* scrollConfigurator() const { return m_scrollConfigurator; }
    // The column of that title on show, when there is one.
    QWidget* column(const QString& columnTitle) const;
    // Every file list gets the context menu and the inline rename over these.
    void setFileListActions(FinderDrawerTableFileActions::Environment environment);
    // What the folder headers' menus ask of the drawer (reveal, folders, undo, copy path).
    void setFolderHeaderCommands(FinderDrawerFolderHeader::Commands commands);
    const FinderDrawerFolderHeader::Commands& folderHeaderCommands() const { return m_headerCommands; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The folders of the start-up load, and the link folder, taken before the drawer shows.
    void takeFoldersBeforeShow();
    void rebuild();
    void rebuildFolded();
    void rebuildColumns();
    void rebuildFocused(const FinderDrawerFolder& root);
    QWidget* makeColumn(const FinderDrawerFolder& root, double width, double height);
    // The column with its width handle, while the drawer lets columns be 140 points or wider.
    QWidget* makeResizable(QWidget* column, double width);
    QWidget* fileList(const FinderDrawerFolder& root, const FinderDrawerFolder& shown, QWidget* parent, const QString& name);
    void activate(const FinderDrawerFolder& root, const FinderDrawerFileItem& item);

    QPointer<FinderDrawerView> m_state;
    QPointer<FinderDrawerController> m_controller;
    NotificationCenter& m_notifications;
    QObject m_observerContext;
    QStackedWidget* m_pages = nullptr;
    std::unique_ptr<Scheduler> m_ownScheduler; // without a controller
    FinderDrawerOnboardingView* m_onboarding = nullptr;
    QPushButton* m_defaultApps = nullptr;
    std::function<void()> m_openDefaultApps;
    std::optional<FinderDrawerTableFileActions::Environment> m_fileListActions;
    FinderDrawerFolderHeader::Commands m_headerCommands;
    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_foldButton = nullptr;
    FinderDrawerRecentLocationsButton* m_recentLocations = nullptr;
    FinderDrawerSearchRow* m_searchRow = nullptr;
    DrawerSearchField* m_search = nullptr;
    QWidget* m_browsingSearchSlot = nullptr;
    QStackedWidget* m_content = nullptr;
    QScrollArea* m_columnsScroll = nullptr;
    QWidget* m_columns = nullptr;
    QWidget* m_focused = nullptr;
    QLabel* m_empty = nullptr;
    FinderDrawerFileListHost* m_fileLists = nullptr;
    QPointer<FinderDrawerPreviewPane> m_previewPane;
    QToolButton* m_previewToggle = nullptr;
    FinderDrawerHeaderTools* m_headerTools = nullptr;
    FinderDrawerColumnDrag* m_columnDrag = nullptr;
    FinderDrawerShowCoordinator* m_showCoordinator = nullptr;
    FinderDrawerVerticalScrollConfigurator* m_scrollConfigurator = nullptr;
};

} // namespace quaymark
