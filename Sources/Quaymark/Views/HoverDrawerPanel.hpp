#pragma once

#include "Services/HoverDrawerWindow.hpp"

#include <QMetaObject>
#include <QWidget>

#include <functional>

namespace quaymark {

// A drawer's window: frameless, floating, never in the taskbar, shown without taking focus; one
// content view over a rounded translucent background. Command-comma runs the drawer's settings
// action.
class HoverDrawerPanel : public QWidget, public HoverDrawerWindow {
    Q_OBJECT
public:
    explicit HoverDrawerPanel(double cornerRadius, QWidget* parent = nullptr);

    void setContentView(QWidget* content) override;
    QWidget* contentView() const { return m_content; }

    std::function<void()> settingsShortcutAction;

    // HoverDrawerWindow
    void setTitle(const QString& title) override { setWindowTitle(title); }
    void setFrame(const QRect& frame) override { setGeometry(frame); }
    void orderFront() override;
    void orderOut() override { hide(); }
    bool isOnScreen() const override { return isVisible(); }
    double opacity() const override { return windowOpacity(); }
    void setOpacity(double opacity) override { setWindowOpacity(opacity); }
    void makeKey() override { activateWindow(); }
    bool isKey() const override { return isActiveWindow(); }
    void dispose() override { deleteLater(); }
    void setSettingsShortcutAction(std::function<void()> action) override { settingsShortcutAction = std::move(action); }
    void setClosingAction(std::function<void()> action) override;

Q_SIGNALS:
    // The window is being closed by the window system (not hidden by its controller).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_cornerRadius;
    QWidget* m_content = nullptr;
    QMetaObject::Connection m_closingAction;
};

} // namespace quaymark
