#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Views/DockTiles/MenuGestureHost.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace quaymark {

// The hit area of an application's menu button: a left or right press opens the application's
// menu 4 points below the button's bottom-left corner as a tracked menu (the panel and the
// window-preview drawer stay while it is open; it closes 80 ms after the pointer left it). It can
// stand as the window-preview drawer's menu anchor, so a right click on the application's tile
// opens this button's menu over the tile. Hover and moves reach the button as before. Main thread.
class AppMenuButtonHostView final : public MenuGestureHost, public WindowPreviewAppMenuAnchor {
    Q_OBJECT
public:
    static constexpr double kMenuGap = 4;

    struct Binding {
        // The application the menu is for, read when the menu opens (none: nothing opens).
        std::function<std::optional<RunningAppInfo>()> app;
        std::optional<WindowInfo> window;
        // The owner's own menu (none, or returning none: the standard menu).
        std::function<QMenu*()> makeMenu;
        // The application's standard menu for the window (none: no menu).
        std::function<QMenu*(const RunningAppInfo&, const std::optional<WindowInfo>&)> standardMenu;
        // Told before the menu opens and after it closed, for presses on the button only.
        std::function<void()> onMenuWillOpen;
        std::function<void()> onMenuDidClose;
    };

    // The button's host, made on the first call; later calls replace its binding.
    static AppMenuButtonHostView* install(QWidget& button, Binding binding);
    static AppMenuButtonHostView* of(const QWidget& button);

    QWidget* button() const { return m_target; }
    // The anchor point below the button, in the button's coordinates.
    QPointF buttonAnchor() const;
    // The menu opened last, from its press until it went; it pops up on a later turn.
    QMenu* shownMenu() const { return m_shownMenu; }

    bool isInVisibleWindow() const override;
    // From the button (`reportsButtonState` true) or from a dock tile over which the drawer opens
    // the button's menu (false: neither open nor close is reported).
    void presentMenu(QWidget* from, const QPointF& at, bool reportsButtonState) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MenuGestureHost;
    explicit AppMenuButtonHostView(QWidget& button);

    Binding m_binding;
    QPointer<QMenu> m_shownMenu;
};

} // namespace quaymark
