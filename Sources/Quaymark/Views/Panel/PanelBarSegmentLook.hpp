#pragma once

#include "Foundation/Animator.hpp"

#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// One segment of the list's filter bar: its icon in an 18 x 18 frame, grown 1.14 times while
// hovered (not while a dock-tile icon drag runs, nor without motion), and a dot under it while it
// is the current segment. The whole 26 x 30 rectangle takes hits; clicks, hovers and drags are the
// segment's own.
class PanelBarSegmentLook final : public QWidget {
    Q_OBJECT
public:
    using Content = std::function<void(QPainter&, const QRectF& iconFrame)>;

    static constexpr double hoverScale = 1.14;
    static constexpr double hoverSeconds = 0.14;
    static constexpr QSize segmentSize{26, 30};

    PanelBarSegmentLook(Content content, Scheduler& scheduler, QWidget* parent = nullptr);

    bool isCurrent() const { return m_isCurrent; }
    void setCurrent(bool current);
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);

    // The icon's scale now, and the one the hover flag asks for.
    double iconScale() const { return m_scale.value(); }
    double targetScale() const;
    // The icon's frame and the dot's, in the segment.
    QRectF iconFrame() const;
    std::optional<QRectF> dotFrame() const;

    QSize sizeHint() const override { return segmentSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content m_content;
    bool m_isCurrent = false;
    bool m_isHovering = false;
    Animator m_scale;
};

// The bar's hover highlight: the rectangle inset by `verticalInset` at the top and bottom.
struct PanelBarHoverShape {
    double verticalInset = 0;

    QRectF rect(const QRectF& in) const { return in.adjusted(0, verticalInset, 0, -verticalInset); }
    QPainterPath path(const QRectF& in) const
    {
        QPainterPath result;
        result.addRect(rect(in));
        return result;
    }
};

// One filter of the recently-closed page. Equal only with the very same icon image (or none).
struct PanelClosedFilterOption {
    QString id;
    QString name;
    std::optional<QPixmap> icon;

    bool operator==(const PanelClosedFilterOption& other) const
    {
        if (id != other.id || name != other.name || icon.has_value() != other.icon.has_value())
            return false;
        return !icon || icon->cacheKey() == other.icon->cacheKey();
    }
};

} // namespace quaymark
