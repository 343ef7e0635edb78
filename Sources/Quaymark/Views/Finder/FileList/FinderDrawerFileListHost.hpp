#pragma once

#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListCoordinator.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace quaymark {

// The drawer's file lists, one per place on show, kept across rebuilds of the columns so that a
// list reloads only when its rows change. Fills each from the drawer's state and carries out what
// the list asks (select, enter, open, drop).
class FinderDrawerFileListHost final : public QObject {
    Q_OBJECT
public:
    static inline const QString densityKey = QStringLiteral("Quaymark.runningChildListDensity");

    explicit FinderDrawerFileListHost(FinderDrawerView& state, QuaymarkConfigurationStore* store = nullptr,
                                      QObject* parent = nullptr);
    ~FinderDrawerFileListHost() override;

    // Seams for what others build; copied into every list.
    // The context menu of the list of `root` showing `shown`, for the items the click selected.
    std::function<void(const FinderDrawerFolder& root, const FinderDrawerFolder& shown, const QList<FinderDrawerFileItem>&,
                       QPoint globalPos)>
        contextMenu;
    // The inline rename of the list of that root takes the drawer's pending rename.
    std::function<void(const QString& rootID)> startPendingRename;
    FinderDrawerTableView::IconProvider iconProvider;
    FinderDrawerTableView::ThumbnailProvider thumbnailProvider;
    // A drop was taken: the drawer's file operations copy or move the items (none set: nothing).
    std::function<void(const QList<QUrl>&, const QUrl& destination, bool copies)> performFileOperation;

    // The drawer's file operations for the list of `root` showing `shown` (copy, duplicate, move,
    // paste, trash, rename, new items, share, reveal, copy paths); the list's own callbacks
    // (select, enter, open, hover, click, drop, tag dots) are the host's and replace theirs.
    std::function<FinderDrawerFileListCallbacks(const FinderDrawerFolder& root, const FinderDrawerFolder& shown)> operations;

    // The list of `root` showing `shown`, in `parent`, updated from the state.
    FinderDrawerTableView* list(const FinderDrawerFolder& root, const FinderDrawerFolder& shown, QWidget* parent);
    // Before the columns are rebuilt: every list leaves its column (kept for reuse).
    void detachAll();
    // After a rebuild: the lists not taken again go.
    void pruneUnused();
    FinderDrawerFileListCoordinator* coordinator(const QString& rootID) const;

private:
    FinderDrawerView& m_state;
    QuaymarkSetting<RunningChildListDensity> m_density;
    QHash<QString, QPointer<FinderDrawerFileListCoordinator>> m_lists;
    QSet<QString> m_used;
};

} // namespace quaymark
