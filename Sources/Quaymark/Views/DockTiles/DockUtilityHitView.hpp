#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

class QMenu;

namespace quaymark {

// A transparent hit area laid over a utility tile (volumes, players): it reports the pointer
// entering and leaving with the tile's screen frame (AppKit coordinates, as every hover report),
// a click (a press and a release inside), and opens the menu its provider builds on a right click
// or a control-click. Wheel events pass on to the tile beneath.
class DockUtilityHitView final : public QWidget {
    Q_OBJECT
public:
    std::function<void(bool hovering, const QRectF& screenFrame)> hoverChanged;
    std::function<void()> click;
    // A fresh menu for the tile's frame; the view shows it and deletes it when it closes.
    std::function<QMenu*(const QRectF& screenFrame)> menuProvider;

    explicit DockUtilityHitView(QWidget* parent = nullptr);

    bool isPointerInside() const { return m_pointerInside; }
    bool isMouseDown() const { return m_mouseDown; }
    QRectF screenFrame() const;
    // The menu shown last, while it is open.
    QMenu* openMenu() const { return m_menu; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void pointerEntered();
    void showMenu(const QPoint& globalPosition);

    bool m_pointerInside = false;
    bool m_mouseDown = false;
    QMenu* m_menu = nullptr;
};

} // namespace quaymark
