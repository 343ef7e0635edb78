#pragma once

#include "Views/Finder/FileList/FinderDrawerFileListMenu.hpp"

#include <QObject>
#include <QPointer>

class QMenu;

namespace quaymark {

// Opens the file list's context menu on a secondary click of a widget (the list's viewport). The
// click fixes the selection and takes the entries' actions at once; what the menu needs of the
// disk is read on one queue the lists share, and the menu then opens where the click was, also
// when the list was made anew meanwhile. A click that a newer one overtook, or whose facts come
// later than `factsTimeoutMilliseconds`, opens nothing.
class FinderDrawerFileListMenuPresenter final : public QObject {
    Q_OBJECT
public:
    static constexpr int factsTimeoutMilliseconds = 3000;

    struct Host {
        // Fixes the selection for a click at the point (the widget's coordinates) and answers the
        // selected items in row order.
        std::function<QList<FinderDrawerFileItem>(const QPoint& position)> itemsForClick;
        std::function<QUrl()> folderURL;
        std::function<QList<QUrl>()> recentMoveTargets;
        std::function<FinderDrawerFileListMenu::Actions()> actions;
        // Whether the clipboard holds file URLs; none: the desktop's clipboard is asked.
        std::function<bool()> clipboardHoldsFiles;
        std::function<void()> cancelHoverPreview;
        // How long the menu's facts may take before the click opens nothing.
        int factsTimeoutMilliseconds = FinderDrawerFileListMenuPresenter::factsTimeoutMilliseconds;
    };

    FinderDrawerFileListMenuPresenter(QWidget* widget, Host host, FinderDrawerFileListMenu::Sources sources,
                                      QObject* parent = nullptr);
    ~FinderDrawerFileListMenuPresenter() override;

    // What a secondary click at the point does; the menu opens at the global position.
    void openMenu(const QPoint& position, const QPoint& globalPosition);

Q_SIGNALS:
    void menuShown(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
    Host m_host;
    FinderDrawerFileListMenu::Sources m_sources;
};

} // namespace quaymark
