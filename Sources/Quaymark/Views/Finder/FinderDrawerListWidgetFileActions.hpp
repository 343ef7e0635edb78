#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Views/Finder/FinderDrawerFileListMenu.hpp"

#include <QObject>
#include <QPointer>

class QListWidget;

namespace quaymark {

class FinderDrawerFileListMenuPresenter;
class FinderDrawerInlineRename;

// Gives a plain list of a folder's items the file list's context menu and its inline rename:
// a secondary click selects the row under it (unless it is selected) and opens the menu; its
// Rename puts the rename field over the row's name. Lives as long as the list.
class FinderDrawerListWidgetFileActions final : public QObject {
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

    // `idRole` holds each entry's item id; `select` tells the drawer the items the click selected.
    FinderDrawerListWidgetFileActions(QListWidget* list, int idRole, QList<FinderDrawerFileItem> items, FinderDrawerFolder root,
                                      FinderDrawerFolder shown, std::function<void(const QList<FinderDrawerFileItem>&)> select,
                                      const Environment& environment);
    ~FinderDrawerListWidgetFileActions() override;

    FinderDrawerFileListMenuPresenter* menu() const { return m_menu; }
    FinderDrawerInlineRename* rename() const { return m_rename; }

private:
    std::optional<FinderDrawerFileItem> item(const QString& id) const;
    void selectAlone(const QString& id);
    QList<FinderDrawerFileItem> selectedItems() const;

    QPointer<QListWidget> m_list;
    int m_idRole;
    QList<FinderDrawerFileItem> m_items;
    FinderDrawerFolder m_root;
    FinderDrawerFolder m_shown;
    std::function<void(const QList<FinderDrawerFileItem>&)> m_select;
    Environment m_environment;
    FinderDrawerFileListMenuPresenter* m_menu = nullptr;
    FinderDrawerInlineRename* m_rename = nullptr;
};

} // namespace quaymark
