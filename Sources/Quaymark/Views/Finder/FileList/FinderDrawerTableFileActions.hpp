#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListMenu.hpp"

#include <QObject>
#include <QPointer>

namespace quaymark {

class FinderDrawerFileListCoordinator;
class FinderDrawerFileListMenuPresenter;
class FinderDrawerInlineRename;

// Gives one file table the file list's context menu and its inline rename: the table fixes the
// selection for a secondary click and asks for the menu; its Rename puts the rename field over
// the row's name. Lives as long as the table.
class FinderDrawerTableFileActions final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // What the drawer does for the list of that folder (its root, the folder shown).
        std::function<FinderDrawerFileListCallbacks(const FinderDrawerFolder& root, const FinderDrawerFolder& shown)> callbacks;
        std::function<QList<QUrl>()> recentMoveTargets;
        FinderDrawerFileListMenu::Sources sources;
        std::function<void(const QUrl& file, const FinderDrawerOpenWithApp& app)> openWith;
        std::function<void(const FinderDrawerFileActions::ShareService&)> share;
        std::function<QIcon(const FinderDrawerOpenWithApp&)> appIcon;
    };

    // The actions of the table a coordinator drives; made once per table, found again after.
    static FinderDrawerTableFileActions* of(FinderDrawerFileListCoordinator* coordinator, const Environment& environment);

    // The menu for the items the click selected, for the list of `root` showing `shown`.
    void openMenu(const FinderDrawerFolder& root, const FinderDrawerFolder& shown, const QList<FinderDrawerFileItem>& items,
                  const QPoint& globalPos);
    void startRenaming(const QString& itemID);
    // After an update of the list of `root` showing `shown`: the drawer's pending rename starts
    // once its item is listed.
    void startPendingRename(const FinderDrawerFolder& root, const FinderDrawerFolder& shown);
    FinderDrawerInlineRename* rename() const { return m_rename; }

private:
    FinderDrawerTableFileActions(FinderDrawerFileListCoordinator* coordinator, const Environment& environment);
    std::optional<int> rowOf(const QString& id) const;

    QPointer<FinderDrawerFileListCoordinator> m_coordinator;
    Environment m_environment;
    FinderDrawerFolder m_root;
    FinderDrawerFolder m_shown;
    QList<FinderDrawerFileItem> m_clicked;
    FinderDrawerFileListMenuPresenter* m_menu = nullptr;
    FinderDrawerInlineRename* m_rename = nullptr;
};

} // namespace quaymark
