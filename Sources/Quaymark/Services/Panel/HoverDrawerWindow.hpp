#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace quaymark {

// A drawer's window as its controller drives it. The views provide the window; whoever builds a
// drawer hands its controller a factory for it.
class HoverDrawerWindow {
public:
    static constexpr int kFloatingLevel = 3;
    static constexpr int kNormalLevel = 0;

    virtual ~HoverDrawerWindow() = default;

    virtual void setTitle(const QString& title) = 0;
    // Replaces the hosted view (the window takes ownership).
    virtual void setContentView(QWidget* content) = 0;

    // Qt global coordinates (top-left origin).
    virtual void setFrame(const QRect& frame) = 0;
    // Shows the window above the others, without taking the keyboard focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isOnScreen() const = 0;
    // Floating (above ordinary windows) or normal.
    virtual void setLevel(int level) = 0;
    virtual int level() const = 0;
    virtual double opacity() const = 0;
    virtual void setOpacity(double opacity) = 0;
    // A window that never takes the keyboard focus is not activated by a click either (the
    // default takes it).
    virtual void setAcceptsFocus(bool accepts) { (void)accepts; }
    // The drawer takes the keyboard when it shows (a search field): where the program places its
    // windows past the window manager, that is a window the compositor gives the keyboard to.
    virtual void setTakesKeysOnShow(bool takes) { (void)takes; }
    // A window that does not take the keyboard when it shows takes it when clicked (its views
    // answer keys, as Escape); it gives it up again when it hides.
    virtual void setTakesKeysOnClick(bool takes) { (void)takes; }
    // Gives the window the keyboard focus; whether it has it.
    virtual void makeKey() = 0;
    virtual bool isKey() const = 0;

    // Deletes the window on a later turn of the event loop (it may be the one being closed now).
    virtual void dispose() = 0;

    // What the window tells its controller; each setter replaces the action before it, an empty
    // action clears it.
    // Command-comma inside the drawer.
    virtual void setSettingsShortcutAction(std::function<void()> action) = 0;
    // A click on a text input makes the window key first, so the field takes the keyboard.
    virtual void setPreservesTextInputFocus(bool preserves) = 0;
    // The window is being closed by the window system (not hidden by its controller).
    virtual void setClosingAction(std::function<void()> action) = 0;
};

using HoverDrawerWindowFactory = std::function<std::unique_ptr<HoverDrawerWindow>(double cornerRadius)>;

} // namespace quaymark
