#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Views/DockTiles/MenuGestureHost.hpp"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace quaymark {

class HorizontalTileStrip;

// The hit area over the application tiles of the dock row. It takes only presses (hover, moves and
// wheel go on to the strip): a click activates the application the way the Dock does, a press
// moved 3 points starts the strip's icon drag (a native drag where the strip cannot reorder), and
// a right click or a control-click opens the application's menu, untracked at the click, or the
// window-preview drawer's header menu when that drawer shows this application. The Trash tile,
// presses beside the tiles and menu gestures on an application without a menu are left to the
// strip (and so to the panel's own menu). Main thread.
class HorizontalAppHitHostView final : public MenuGestureHost {
    Q_OBJECT
public:
    static constexpr double kDragDistance = 3;
    // The icon inside the native drag's picture is drawn this much larger than fits.
    static constexpr double kPreviewIconVisibleScale = 1.22;

    // What the host reaches of the program; empty members do nothing.
    struct Environment {
        // The application's context menu, built fresh for each gesture (null: none).
        std::function<QMenu*(const RunningAppInfo&)> makeMenu;
        // The window-preview drawer opens its header menu over the tile; whether it did.
        std::function<bool(const QString& appID, QWidget* from, QPointF at)> presentAppMenuIfVisible;
        std::function<void()> prepareForContentActivation;
        // The central state's activation, which refreshes the running applications soon after.
        std::function<void(const RunningAppInfo&)> activateLikeDock;
        // A press or a menu gesture began on a tile.
        std::function<void()> clickBegan;
    };

    // The strip's host, made on the first call; later calls replace its environment.
    static HorizontalAppHitHostView* install(HorizontalTileStrip& strip, Environment environment);
    static HorizontalAppHitHostView* of(const HorizontalTileStrip& strip);

    void setEnvironment(Environment environment) { m_environment = std::move(environment); }

    bool hasPress() const { return m_mouseDownPoint.has_value(); }
    bool isDraggingApp() const { return m_isDraggingApp; }
    // The menu a gesture opened last, while it is on screen.
    QMenu* shownMenu() const { return m_shownMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MenuGestureHost;
    explicit HorizontalAppHitHostView(HorizontalTileStrip& strip);

    // The application tile at a point of the strip; none beside the tiles, on the Trash or
    // during the strip's drag.
    std::optional<RunningAppInfo> appAt(QPoint point) const;
    bool press(const RunningAppInfo& app, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    bool move(QPoint point, Qt::MouseButtons buttons);
    bool release();
    void startDrag(const RunningAppInfo& app, QPoint point);
    void startNativeDrag(const RunningAppInfo& app);
    void activateApp(const RunningAppInfo& app);
    // Whether a menu opened; an application without one leaves the gesture to the panel's own menu.
    bool menuGesture(const RunningAppInfo& app, QPoint point, bool notesMenuSource);
    void noteMenuSource(const RunningAppInfo& app, QPoint point) const;
    bool showMenu(const RunningAppInfo& app, QPoint point);
    void reset();

    QPointer<HorizontalTileStrip> m_strip;
    Environment m_environment;
    std::optional<RunningAppInfo> m_pressedApp;
    std::optional<QPoint> m_mouseDownPoint;
    bool m_isDraggingApp = false;
    bool m_suppressActivationOnMouseUp = false;
    // A right press found no menu: the context-menu event after it goes on to the panel unasked.
    bool m_passesContextMenu = false;
    QPointer<QMenu> m_shownMenu;
};

} // namespace quaymark
