#pragma once

#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace quaymark {

class PanelRevealSurface;

// The main panel's window as its controller drives it. The views provide the window; App hands
// the controller a factory for it.
class PanelWindow {
public:
    // 3 floats above other windows, 0 is an ordinary window.
    static constexpr int kFloatingLevel = 3;
    static constexpr int kNormalLevel = 0;

    virtual ~PanelWindow() = default;

    // Replaces the hosted view (the window takes ownership); nullptr leaves the window empty.
    virtual void setContentView(QWidget* content) = 0;
    // The hosted view; none while the window is empty.
    virtual QWidget* contentView() const { return nullptr; }

    virtual int level() const = 0;
    virtual void setLevel(int level) = 0;

    // Qt global coordinates (top-left origin). Ends a presentation canvas.
    virtual void setFrame(const QRect& frame) = 0;
    // For an animation the window grows to `canvas` while the panel stays drawn at `panel`, both
    // Qt global coordinates; the next setFrame ends it. A window without room to draw around the
    // panel only takes the panel's frame.
    virtual void setPresentationCanvas(const QRect& canvas, const QRect& panel)
    {
        (void)canvas;
        setFrame(panel);
    }
    // While set, clicks and scrolls neither reach the panel's views nor end its animation.
    virtual void setIgnoresMouseEvents(bool ignores) { (void)ignores; }
    virtual bool ignoresMouseEvents() const { return false; }
    // The whole window's opacity, 0...1.
    virtual void setAlpha(double alpha) { (void)alpha; }

    // Shows the window in front; with activate it also takes the keyboard focus.
    virtual void orderFront(bool activate) = 0;
    virtual void orderOut() = 0;
    virtual bool isOnScreen() const = 0;
    // Shown with activate, the keyboard not yet given to it: a loss of focus reported meanwhile
    // belongs to what had the focus before (the controller heeds it only briefly).
    virtual bool isAwaitingActivation() const { return false; }
    // How often the window was given the keyboard: a new activation after a reported loss of focus
    // takes that loss back.
    virtual int activationCount() const { return 0; }

    // Where the side styles' reveal draws; none: the panel shows and hides without it.
    virtual PanelRevealSurface* revealSurface() { return nullptr; }

    // What the window tells its controller; each setter replaces the action before it, an empty
    // action clears it.
    // After each paint.
    virtual void setPaintedAction(std::function<void()> action) = 0;
    // The window lost the keyboard focus it had (another window or application took it).
    virtual void setResignedKeyAction(std::function<void()> action) = 0;
    // Any click, scroll or key press in the window.
    virtual void setInteractionAction(std::function<void()> action) = 0;
    // A left mouse-down in the window (after the interaction action).
    virtual void setLeftClickAction(std::function<void()> /*action*/) {}
    // A left or right click: the browser-tab shortcuts lose their target.
    virtual void setBrowserTabShortcutTargetClearAction(std::function<void()> action) = 0;
};

using PanelWindowFactory = std::function<std::unique_ptr<PanelWindow>()>;

} // namespace quaymark
