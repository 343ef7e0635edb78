#pragma once

#include "Foundation/Clock.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListCallbacks.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

// What the drawer hands its file list on every update: the items or sections, the folder shown,
// the selection as a two-way binding, the pending rename and the callbacks.
struct FinderDrawerFileListView {
    QList<FinderDrawerFileItem> items;
    QList<FinderDrawerFileSection> sections;
    QString currentFolderID;
    QUrl currentFolderURL;
    bool revealsSelection = false;
    double fontSize = 13;
    RunningChildListDensity density = RunningChildListDensity::comfortable;
    QSet<QString> selectedItemIDs;
    std::function<void(const QSet<QString>&)> setSelectedItemIDs;
    std::optional<QString> pendingRenameItemID;
    // The binding's other side: the drawer forgets the pending rename once the list takes it.
    std::function<void()> clearPendingRenameItemID;
    FinderDrawerFileListCallbacks callbacks;
    // Seams others fill: the context menu for the items of a secondary click, and the inline
    // rename that takes a pending rename once its item is listed (asked after every update).
    std::function<void(const QList<FinderDrawerFileItem>&, QPoint globalPos)> contextMenu;
    std::function<void()> startPendingRename;
};

// The file list's coordinator: the table's rows from the drawer's state (reloaded only when the
// row ids or the folder change), the selection kept in step both ways without loops and reported
// to the drawer once a press ends, clicks, the 0.2 s hover preview on the scheduler's clock, drops
// and the content height. Main thread only.
class FinderDrawerFileListCoordinator final : public QObject, public FinderDrawerTableEventHandler {
    Q_OBJECT
public:
    static constexpr Duration kHoverPreviewDelay = std::chrono::milliseconds(200);

    // The table is made once, owned by `parent`'s widget tree (none: by the coordinator's caller).
    explicit FinderDrawerFileListCoordinator(Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~FinderDrawerFileListCoordinator() override;

    FinderDrawerTableView* tableView() const { return m_table; }
    const FinderDrawerFileListView& parentView() const { return m_parent; }
    void update(FinderDrawerFileListView view);
    // Paints the rename band over that item's row (none: no band).
    void setRenamingItem(std::optional<QString> itemID);
    // The pending rename was taken: forgotten here and by the drawer.
    void clearPendingRenameItemID();

    // Held modifiers (the hover rule); the application's by default.
    std::function<Qt::KeyboardModifiers()> currentModifiers;
    // Whether the focused field is the preview pane's rename field; by its object name by default.
    std::function<bool()> isPreviewRenameFieldFocused;
    // Runs the blocking file-system check off the main thread and delivers on it.
    std::function<void(QObject* context, std::function<std::optional<bool>()> work,
                       std::function<void(std::optional<bool>)> deliver)> fileSystemExecutor;

    int reloadCount() const { return m_reloadCount; }

    // FinderDrawerTableEventHandler
    void cancelHoverPreview() override;
    void hoveredRowDidChange(int row) override;
    void primaryClick(int row, Qt::KeyboardModifiers modifiers) override;
    void doubleClick() override;
    void selectionDidChange() override;
    void finishedTracking() override;
    void contextMenu(const QPoint& globalPos) override;
    void dropFiles(const QList<QUrl>& urls, const QUrl& destination, Qt::KeyboardModifiers modifiers,
                   bool fromInsideProgram) override;

private:
    void updateItemsAndSelection();
    void syncSelection();
    void updateVisibleCells();
    void reportContentHeight();
    void checkPendingRename();
    bool isHoverPreviewAllowed() const;

    FinderDrawerFileListView m_parent;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler& m_scheduler;
    QPointer<FinderDrawerTableView> m_table;
    bool m_isApplyingSelection = false;
    bool m_hasDeferredSelection = false;
    QStringList m_renderedItemIDs;
    std::optional<QString> m_renderedFolderID;
    std::optional<QString> m_editingItemID;
    quint64 m_hoverPreviewTask = 0;
    std::optional<double> m_lastReportedContentHeight;
    int m_reloadCount = 0;
};

} // namespace quaymark
