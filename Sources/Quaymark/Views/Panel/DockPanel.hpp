#pragma once

#include "Services/Browsers/BrowserTabShortcutAction.hpp"
#include "Services/Panel/PanelWindow.hpp"
#include "Support/Panel/PanelRevealSurface.hpp"
#include "Support/Style/QuaymarkWindowShadow.hpp"

#include <QImage>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// Connects the panel's browser-tab keys to the central state.
struct BrowserTabShortcutPanelRouter {
    std::function<bool()> hasTarget;
    std::function<void(BrowserTabShortcutAction)> perform;
};

// The main panel's window: frameless, floating, never in the taskbar, shown without taking focus
// unless asked to. Hosts one content view over a rounded translucent background with a drop
// shadow, which the window manager does not draw for it: the window is larger than the panel by the
// margins the shadow is painted into. Logs its level, frame, ordering and mouse-transparency
// changes to the hover trace.
class DockPanel : public QWidget, public PanelWindow, public PanelRevealSurface {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 28;

    explicit DockPanel(QWidget* parent = nullptr);

    // Replaces the hosted view (the panel takes ownership); nullptr leaves the panel empty.
    void setContentView(QWidget* content) override;
    QWidget* contentView() const override { return m_content; }

    // 3 floats above other windows, 0 is an ordinary window.
    int level() const override { return m_level; }
    void setLevel(int level) override;

    // The panel's own frame, shadow margins left out; Qt global coordinates (top-left origin).
    void setFrame(const QRect& frame) override;
    // Where the panel is drawn, also while a presentation canvas is up.
    QRect frame() const { return panelRect().translated(geometry().topLeft()); }
    // The window grows to the canvas (and its shadow margins); the panel keeps its place on screen.
    void setPresentationCanvas(const QRect& canvas, const QRect& panel) override;
    bool hasPresentationCanvas() const { return m_canvasPanelRect.has_value(); }
    // The panel in the window's coordinates.
    QRect panelRect() const;
    // Black at 0.18, blurred over 24 points, 12 points down.
    static QuaymarkWindowShadow shadowStyle();
    // The room around the panel for its shadow; none where nothing can be translucent.
    QMargins shadowMargins() const { return m_shadowMargins; }

    // Shows the window in front; with activate it also takes the keyboard focus.
    void orderFront(bool activate) override;
    void orderOut() override;
    bool isOnScreen() const override { return isVisible(); }
    bool isAwaitingActivation() const override { return m_awaitsActivation && (m_activationStale || !hasKeyboardFocus()); }
    int activationCount() const override { return m_activations; }

    void setPaintedAction(std::function<void()> action) override;
    void setResignedKeyAction(std::function<void()> action) override;
    void setInteractionAction(std::function<void()> action) override { interactionAction = std::move(action); }
    void setLeftClickAction(std::function<void()> action) override { leftClickAction = std::move(action); }
    void setBrowserTabShortcutTargetClearAction(std::function<void()> action) override
    {
        browserTabShortcutTargetClear = std::move(action);
    }

    PanelRevealSurface* revealSurface() override { return this; }
    QWidget* revealHost() override { return this; }
    QRect revealPanelRect() const override { return panelRect(); }
    QPixmap revealBackgroundSnapshot() override;
    QWidget* revealContent() const override { return m_content; }
    void setRevealPresentationActive(bool active) override;
    bool isRevealPresentationActive() const override { return m_revealPresentationActive; }

    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override;
    void setAlpha(double alpha) override;

    BrowserTabShortcutPanelRouter browserTabShortcutRouter;
    // Command-comma inside the panel; while it is not set the key reaches the panel's views.
    std::function<void()> settingsShortcutAction;
    // Any click, scroll or key press: a running presentation animation ends.
    std::function<void()> interactionAction;
    std::function<void()> leftClickAction;
    // A left or right click: the browser-tab shortcuts lose their target.
    std::function<void()> browserTabShortcutTargetClear;

    // Native drags started from a view of this window; the mouse-up that ends one is swallowed.
    void noteNativeReorderStarted();
    void noteNativeReorderEnded();
    bool isNativeReorderMouseSequence() const { return m_isNativeReorderMouseSequence; }

    // The browser-tab action of a key press, if it is one (command is Qt's control modifier).
    static std::optional<BrowserTabShortcutAction> browserTabAction(int key, Qt::KeyboardModifiers modifiers);
    static bool isSettingsShortcut(int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void painted();
    // The window lost the keyboard focus it had (another window or application took it).
    void resignedKey();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasKeyboardFocus() const;
    void placeContent();
    void applyFlags(bool acceptsFocus);
    void paintPanel(QPainter& painter, const QRectF& panel);
    static QColor panelFill();
    // True when the event goes no further.
    bool filterWindowEvent(QEvent* event);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_focusBeforeReveal;
    QMargins m_shadowMargins = QuaymarkWindowShadow::paintedByProgram() ? shadowStyle().margins() : QMargins();
    QImage m_shadowImage; // made for the window's size, the panel's place and the pixel ratio
    QRect m_shadowPanelRect;
    std::optional<QRect> m_canvasPanelRect; // in the window, while a canvas is up
    int m_level = kFloatingLevel;
    bool m_acceptsFocus = false;
    bool m_awaitsActivation = false;
    // Shown again while the toolkit still took it for active: a loss of focus is on its way.
    bool m_activationStale = false;
    int m_activations = 0;
    bool m_ignoresMouseEvents = false;
    bool m_revealPresentationActive = false;
    bool m_isNativeReorderMouseSequence = false;
    bool m_hasCompletedNativeReorder = false;
    QMetaObject::Connection m_paintedAction;
    QMetaObject::Connection m_resignedKeyAction;
};

} // namespace quaymark
