#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Views/DockTiles/MenuGestureHost.hpp"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace quaymark {

// The hit area of a row of the running-apps list (a window's row, or an application's row
// without one): a right click or a control-click opens the application's menu for that row,
// untracked, at the click; a Finder window's menu also gets the copy-path action. Plain clicks,
// hover and moves, and the gestures of an application without a menu, reach the row as before.
// Main thread.
class WindowRowContextMenuHostView final : public MenuGestureHost {
    Q_OBJECT
public:
    static inline const QString finderBundleIdentifier = QStringLiteral("com.apple.finder");

    using CopyPath = std::function<void()>;
    struct Binding {
        std::optional<RunningAppInfo> app;
        std::optional<WindowInfo> window;
        // The application's menu for the row's window, with the copy-path action when there is one.
        std::function<QMenu*(const RunningAppInfo&, const std::optional<WindowInfo>&, CopyPath)> makeMenu;
        // Copies the folder path of a Finder window (the central state's copy path).
        std::function<void(const WindowInfo&)> copyPathForFinderWindow;
    };

    // The row's host, made on the first call; later calls replace its binding.
    static WindowRowContextMenuHostView* install(QWidget& row, Binding binding);
    static WindowRowContextMenuHostView* of(const QWidget& row);

    // The copy-path action the row's menu gets: only for a window of Finder.
    static CopyPath copyPathAction(const std::optional<WindowInfo>& window,
                                   const std::function<void(const WindowInfo&)>& copyPathForFinderWindow);

    QMenu* shownMenu() const { return m_shownMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MenuGestureHost;
    explicit WindowRowContextMenuHostView(QWidget& row);
    // Whether a menu opened; a row without one leaves the gesture to the panel's own menu.
    bool showMenu(QPoint point);

    Binding m_binding;
    QPointer<QMenu> m_shownMenu;
};

} // namespace quaymark
