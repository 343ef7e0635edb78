#pragma once

#include <QAbstractButton>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace quaymark {

// The close button of the settings title bar: a faint circle that turns red under the pointer.
class SettingsWindowCloseButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsWindowCloseButton(QWidget* parent = nullptr);

    bool isCloseHovered() const { return m_hovered; }
    QColor glyphColor() const;
    QColor circleColor() const;

    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    bool m_hovered = false;
    double m_progress = 0;
    QVariantAnimation* m_animation;
};

// The settings window's own title bar (the window has no system frame): 46 points high, the
// application icon and title in the middle, the close button at the leading edge. Escape closes
// the window; pressing anywhere but on the close button moves it.
class SettingsWindowTitleBar final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindowTitleBar(QWidget* parent = nullptr);

    // What the close button and Escape do; by default the title bar's window is closed.
    void setCloseAction(std::function<void()> action);
    SettingsWindowCloseButton* closeButton() const { return m_close; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void closeWindow();

    SettingsWindowCloseButton* m_close;
    QLabel* m_icon;
    QLabel* m_title;
    std::function<void()> m_closeAction;
    // Fallback drag where the window system cannot move windows itself.
    std::optional<QPoint> m_dragOffset;
};

} // namespace quaymark
