#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quaymark {

class RunningAppsGroupDrag;

// What a group header asks of the list around it; each is optional.
struct PanelGroupHeaderHooks {
    // The group's "new" action; none gives no add button.
    std::function<std::function<void()>(const PanelListGroup&)> newItemAction;
    // A right click: the group, its window (or the application's first one) and where.
    std::function<void(const PanelListGroup&, const std::optional<WindowInfo>&, const QPoint& globalPosition)>
        contextMenu;
    // The pointer entered or left the header (the tab-preview drawer keeps away from it).
    std::function<void(bool)> exclusionHover;
    // The pointer entered or left an application's header; the label's frame in AppKit screen
    // coordinates (the window previews open from it as from a tile).
    std::function<void(const RunningAppInfo& app, bool isHovering, const QRectF& appKitFrame)> appHover;
};

// The label of a group header: the application's icon (a drag grip while the pointer is over the
// title) and name on a faint capsule.
class PanelGroupHeaderLabel final : public QWidget {
    Q_OBJECT
public:
    PanelGroupHeaderLabel(const PanelListGroup& group, const RunningAppInfo& app, double fontSize, QWidget* parent);
    bool showsGrip() const { return m_titleHovered; }
    // The capsule behind the icon and name, in the label's coordinates.
    QRectF capsuleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF titleRect() const;

    PanelListGroup m_group;
    QString m_name;
    std::optional<QPixmap> m_icon;
    QFont m_font;
    bool m_titleHovered = false;
};

// A group header of the vertical list: the label, which is the handle of the group drag and opens
// the group's window menu on a right click, and a 24-point slot for the add button, shown while
// the pointer is over the header and the group has a "new" action. 26 points high.
class PanelGroupHeader final : public QWidget {
    Q_OBJECT
public:
    PanelGroupHeader(const PanelListGroup& group, const RunningAppInfo& app, double fontSize,
                     RunningAppsGroupDrag* drag, PanelGroupHeaderHooks hooks, QWidget* parent = nullptr);

    const PanelListGroup& group() const { return m_group; }
    PanelGroupHeaderLabel* label() const { return m_label; }
    QWidget* addSlot() const { return m_addSlot; }
    QAbstractButton* addButton() const;
    bool isHovering() const { return m_hovering; }
    bool isDragging() const { return m_dragging; }

    static constexpr int addSlotWidth = 24;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);

    PanelListGroup m_group;
    RunningAppInfo m_app;
    double m_fontSize = 0;
    QPointer<RunningAppsGroupDrag> m_drag;
    PanelGroupHeaderHooks m_hooks;
    PanelGroupHeaderLabel* m_label = nullptr;
    QWidget* m_addSlot = nullptr;
    QAbstractButton* m_addButton = nullptr;
    bool m_hovering = false;
    std::optional<QPointF> m_pressGlobal;
    bool m_dragging = false;
};

} // namespace quaymark
