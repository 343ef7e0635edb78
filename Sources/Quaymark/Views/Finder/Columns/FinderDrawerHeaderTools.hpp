#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace quaymark {

class FinderDrawerController;
class FinderDrawerView;

// The tools at the end of the drawer's title bar: refresh, and in the root-folder layout the
// add-folder button and the menu of drawer-wide actions (back to the sidebar, the reorder hint,
// reset to default with its confirmation). Main thread only.
class FinderDrawerHeaderTools final : public QWidget {
    Q_OBJECT
public:
    FinderDrawerHeaderTools(FinderDrawerView& view, FinderDrawerController* controller, QWidget* parent = nullptr);

    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* actionsButton() const { return m_actions; }
    QMenu* actionsMenu() const { return m_menu; }
    // The alert on screen, when one is.
    QMessageBox* alert() const { return m_alert; }

    // The menu item that folds the drawer back to its sidebar of places.
    static QString showSidebarTitle();
    void showFinderSidebar();
    void askToResetToDefault();
    void showReorderHint();
    void resetToDefault();
    void chooseFolderToAdd();

private:
    void follow();

    FinderDrawerView& m_view;
    QPointer<FinderDrawerController> m_controller;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_actions = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace quaymark
