#pragma once

#include "Views/Finder/FinderDrawerListWidgetFileActions.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quaymark {

class FinderDrawerController;
class NotificationCenter;

// The Finder drawer's content: thin widgets over `FinderDrawerView`. The folded list of places
// with its unfold button, or the header, the search row and the folder columns (rows of three) or
// the focused folder. Every change of the state redraws the part it touches.
class FinderDrawerViewWidget final : public QWidget {
    Q_OBJECT
public:
    // A state of its own when none is given; with a controller its sizes and closing follow it.
    explicit FinderDrawerViewWidget(FinderDrawerView* state = nullptr, FinderDrawerController* controller = nullptr,
                                    NotificationCenter* notifications = nullptr, QWidget* parent = nullptr);
    ~FinderDrawerViewWidget() override;

    FinderDrawerView& state() { return *m_state; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* unfoldButton() const { return m_unfold; }
    QToolButton* backButton() const { return m_back; }
    // The names of the folded list's places, in order.
    QStringList placeNames() const;
    // The titles of the columns on show, in order (empty in focused mode).
    QStringList columnTitles() const;
    // The entries of the column of that title, or of the focused list for an empty title.
    QStringList entryNames(const QString& columnTitle = QString()) const;
    // The list of the column of that title (the focused list for none), when on show.
    QListWidget* entryList(const QString& columnTitle = QString()) const;
    QString focusedTitle() const;
    // The foot's "Default Apps…" button runs the action; hidden without one.
    void setOpenDefaultApps(std::function<void()> action);
    // Every file list gets the context menu and the inline rename over these.
    void setFileListActions(FinderDrawerListWidgetFileActions::Environment environment);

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
    void fillList(QListWidget* list, const FinderDrawerFolder& root, const FinderDrawerFolder& shown);
    void activate(const FinderDrawerFolder& root, const FinderDrawerFileItem& item);

    QPointer<FinderDrawerView> m_state;
    QPointer<FinderDrawerController> m_controller;
    NotificationCenter& m_notifications;
    QObject m_observerContext;
    QStackedWidget* m_pages = nullptr;
    QListWidget* m_places = nullptr;
    QPushButton* m_unfold = nullptr;
    QPushButton* m_defaultApps = nullptr;
    std::function<void()> m_openDefaultApps;
    std::optional<FinderDrawerListWidgetFileActions::Environment> m_fileListActions;
    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_foldButton = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_foldedSearchSlot = nullptr;
    QWidget* m_browsingSearchSlot = nullptr;
    QStackedWidget* m_content = nullptr;
    QScrollArea* m_columnsScroll = nullptr;
    QWidget* m_columns = nullptr;
    QWidget* m_focused = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace quaymark
