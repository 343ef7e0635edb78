#pragma once

#include "Services/Panel/HoverDrawerWindow.hpp"

#include <QMetaObject>
#include <QWidget>

#include <functional>

namespace quaymark {

class RoundedHoverDrawerClipView;

// A drawer's window: frameless, floating, never in the taskbar, shown without taking focus (it
// may take the keyboard later); one rounded, clipped content view over a translucent backdrop.
// Every event of the window passes its routing first: Command-comma runs the drawer's settings
// action and reaches no view, and a click ends text editing unless it went into a text input of a
// drawer that keeps text focus. Escape that reaches the window with no view focused goes to the
// content's focus proxy (the drawer's root view), which answers it.
class HoverDrawerPanel : public QWidget, public HoverDrawerWindow {
    Q_OBJECT
public:
    explicit HoverDrawerPanel(double cornerRadius, QWidget* parent = nullptr);

    void setContentView(QWidget* content) override;
    QWidget* contentView() const;
    RoundedHoverDrawerClipView* clipView() const { return m_clip; }

    std::function<void()> settingsShortcutAction;
    bool preservesTextInputFocus = false;

    // Whether a mouse event of this window lands on a text input.
    bool eventHitsTextInput(const QPointF& windowPosition) const;

    // HoverDrawerWindow
    void setTitle(const QString& title) override { setWindowTitle(title); }
    void setFrame(const QRect& frame) override { setGeometry(frame); }
    void orderFront() override;
    void orderOut() override;
    bool isOnScreen() const override { return isVisible(); }
    void setLevel(int level) override;
    int level() const override { return m_level; }
    void setAcceptsFocus(bool accepts) override;
    void setTakesKeysOnShow(bool takes) override;
    void setTakesKeysOnClick(bool takes) override { m_takesKeysOnClick = takes; }
    double opacity() const override { return windowOpacity(); }
    void setOpacity(double opacity) override { setWindowOpacity(opacity); }
    void makeKey() override;
    bool isKey() const override { return isActiveWindow(); }
    void dispose() override { deleteLater(); }
    void setSettingsShortcutAction(std::function<void()> action) override { settingsShortcutAction = std::move(action); }
    void setPreservesTextInputFocus(bool preserves) override { preservesTextInputFocus = preserves; }
    void setClosingAction(std::function<void()> action) override;

Q_SIGNALS:
    // The window is being closed by the window system (not hidden by its controller).
    void closing();
    // After each paint of the window (the benchmark watches it).
    void painted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool routeWindowEvent(QObject* window, QEvent* event);
    void endTextEditing(bool onlyTextInputs);
    void takeKeysForClick();
    bool forwardExitCommand(QKeyEvent* key);
    void applyFlags();

    RoundedHoverDrawerClipView* m_clip = nullptr;
    int m_level = kFloatingLevel;
    bool m_acceptsFocus = true;
    bool m_takesKeysOnShow = false;
    bool m_takesKeysOnClick = false;
    QMetaObject::Connection m_closingAction;
};

} // namespace quaymark
