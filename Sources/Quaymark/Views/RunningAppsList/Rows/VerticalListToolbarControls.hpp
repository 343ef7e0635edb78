#pragma once

#include "Foundation/Animator.hpp"
#include "Views/Panel/PanelBarSegmentLook.hpp"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// A toolbar icon button: a 13-point line icon in an 18 x 18 frame, a faint circle behind it
// while hovered, the whole 26 x 30 rectangle taking clicks.
class VerticalListToolbarButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize buttonSize{26, 30};

    explicit VerticalListToolbarButton(QWidget* parent = nullptr);

    void setIconName(const QString& name);
    const QString& iconName() const { return m_iconName; }
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // Accent colour instead of the hover colours.
    void setAccented(bool accented);
    bool isAccented() const { return m_accented; }
    bool isHovering() const { return m_hovering; }
    // Drawn scaled about its centre (the closed button's pulse).
    void setScale(double scale);
    double scale() const { return m_scale; }
    QColor iconColor() const;

    std::function<void()> onClick;
    std::function<void(bool)> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_iconName;
    QString m_text;
    bool m_accented = false;
    bool m_hovering = false;
    double m_scale = 1;
};

// The mode switch: a time dot and an app dot, each 14 x 20, with a faint capsule while hovered.
class VerticalListPageDots final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize dotCell{14, 20};
    static constexpr double padding = 3;

    explicit VerticalListPageDots(QWidget* parent = nullptr);

    void setTimeMode(bool timeMode);
    bool isTimeMode() const { return m_timeMode; }
    bool isHovering() const { return m_hovering; }
    // The dot's cell: 0 the time dot, 1 the app dot.
    QRect dotRect(int index) const;
    // Opacity of each dot's fill.
    double dotOpacity(int index) const;

    // Called with "time" and false, or "app" and true.
    std::function<void(const QString& mode, bool towardNext)> onSwitch;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A mouse wheel's notch over the dots turns the page: down or right to the app page, up or
    // left to the time page (a touchpad's small steps add up to a notch).
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_timeMode = true;
    bool m_hovering = false;
    int m_wheelTravel = 0; // eighths of a degree since the last turn
};

// One segment of the tray: the segment look around a circular icon. Clicks, hovers and context
// clicks are reported to its owner; a group's segment carries its owner's item drag layer.
class VerticalListBarSegment final : public QWidget {
    Q_OBJECT
public:
    VerticalListBarSegment(QString id, std::optional<QPixmap> icon, bool isPrivate, bool roundIcon,
                           Scheduler& scheduler, QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    PanelBarSegmentLook* look() const { return m_look; }
    void setCurrent(bool current) { m_look->setCurrent(current); }
    bool isCurrent() const { return m_look->isCurrent(); }
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // Hidden while its drag image stands in for it.
    void setLifted(bool lifted);
    const std::optional<QPixmap>& icon() const { return m_icon; }

    // An application's icon in the 18-point circle: drawn as a 21-point icon at 1.22 times, so its
    // artwork fills the circle.
    static constexpr double circularIconFrameSide = 18;
    static constexpr double circularAppIconSize = 21;
    static constexpr double circularAppIconVisibleScale = 1.22;

    // Paints a circular segment icon (or an empty circle without one) into `frame`; `scaledIcon`:
    // an application's icon (above), else the icon as it stands (the "All" artwork).
    static void paintCircularIcon(QPainter& painter, const QRectF& frame, const std::optional<QPixmap>& icon,
                                  bool isPrivate, bool scaledIcon);

    std::function<void()> onClick;
    std::function<void(bool)> onHover;
    std::function<void(const QPoint& global)> onContextMenu;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_id;
    QString m_text;
    std::optional<QPixmap> m_icon;
    bool m_isPrivate = false;
    bool m_lifted = false;
    std::optional<QPoint> m_pressAt;
    PanelBarSegmentLook* m_look = nullptr;
};

// The "All" icon: the resource "PanelListAll.svg", loaded once; empty when it is missing.
const QPixmap& verticalListAllGroupsIcon();

} // namespace quaymark
