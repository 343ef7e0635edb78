#pragma once

#include <QWidget>

#include <functional>

namespace quaymark {

// A drawer's window: frameless, floating, never in the taskbar, shown without taking focus; one
// content view over a rounded translucent background. Command-comma runs the drawer's settings
// action.
class HoverDrawerPanel : public QWidget {
    Q_OBJECT
public:
    explicit HoverDrawerPanel(double cornerRadius, QWidget* parent = nullptr);

    void setContentView(QWidget* content);
    QWidget* contentView() const { return m_content; }

    std::function<void()> settingsShortcutAction;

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
};

} // namespace quaymark
