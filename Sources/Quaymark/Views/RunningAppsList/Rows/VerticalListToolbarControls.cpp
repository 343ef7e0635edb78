#include "Views/RunningAppsList/Rows/VerticalListToolbarControls.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace quaymark {

namespace {

QColor toolbarControlsPrimary(double alpha)
{
    QColor color = QuaymarkSystemColors::label().resolve();
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// --- Icon button ---------------------------------------------------------------------------------

VerticalListToolbarButton::VerticalListToolbarButton(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(buttonSize);
    setCursor(Qt::ArrowCursor);
    quaymarkTip(this, [this] { return m_text; });
}

void VerticalListToolbarButton::setIconName(const QString& name)
{
    if (name == m_iconName)
        return;
    m_iconName = name;
    update();
}

void VerticalListToolbarButton::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
}

void VerticalListToolbarButton::setAccented(bool accented)
{
    if (accented == m_accented)
        return;
    m_accented = accented;
    update();
}

void VerticalListToolbarButton::setScale(double scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

QColor VerticalListToolbarButton::iconColor() const
{
    if (m_accented)
        return QApplication::palette().color(QPalette::Highlight);
    return m_hovering ? toolbarControlsPrimary(1) : QuaymarkThemeColors::panelSecondaryText().resolve();
}

void VerticalListToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    if (m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toolbarControlsPrimary(0.08));
        painter.drawEllipse(QRectF(centre.x() - 12, centre.y() - 12, 24, 24));
    }
    const qreal ratio = devicePixelRatioF();
    const QPixmap icon = QuaymarkIcons::pixmap(m_iconName, 13, iconColor(), ratio);
    if (!icon.isNull()) {
        const QRectF frame(centre.x() - 9, centre.y() - 9, 18, 18);
        const QSizeF side = QSizeF(icon.size()) / icon.devicePixelRatio();
        painter.drawPixmap(QRectF(frame.center() - QPointF(side.width() / 2, side.height() / 2), side), icon,
                           QRectF(icon.rect()));
    }
}

void VerticalListToolbarButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    if (onHover)
        onHover(true);
    QWidget::enterEvent(event);
}

void VerticalListToolbarButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    if (onHover)
        onHover(false);
    QWidget::leaveEvent(event);
}

void VerticalListToolbarButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void VerticalListToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
    event->accept();
}

// --- Page dots -----------------------------------------------------------------------------------

VerticalListPageDots::VerticalListPageDots(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(int(2 * dotCell.width() + 2 * padding), dotCell.height());
    setAccessibleName(QuaymarkL10n::string("panelList.byTime", "Sort by Time") + QStringLiteral(", ")
                      + QuaymarkL10n::string("panelList.byApp", "By App"));
    // Each dot's help, by the dot under the pointer.
    quaymarkTip(this, [this] {
        return dotRect(1).contains(mapFromGlobal(QCursor::pos())) ? QuaymarkL10n::string("panelList.byApp", "By App")
                                                                  : QuaymarkL10n::string("panelList.byTime", "Sort by Time");
    });
}

void VerticalListPageDots::setTimeMode(bool timeMode)
{
    if (timeMode == m_timeMode)
        return;
    m_timeMode = timeMode;
    update();
}

QRect VerticalListPageDots::dotRect(int index) const
{
    return QRect(int(padding) + index * dotCell.width(), 0, dotCell.width(), dotCell.height());
}

double VerticalListPageDots::dotOpacity(int index) const
{
    const bool on = (index == 0) == m_timeMode;
    return on ? 0.7 : 0.35;
}

void VerticalListPageDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        // The capsule is 16 high, centred in the 20-point frame.
        const QRectF capsule(0.25, 2.25, width() - 0.5, 15.5);
        painter.setPen(QPen(toolbarControlsPrimary(0.14), 0.5));
        painter.setBrush(toolbarControlsPrimary(0.06));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < 2; ++index) {
        const bool on = (index == 0) == m_timeMode;
        QColor fill = on ? QuaymarkSystemColors::label().resolve() : QuaymarkSystemColors::secondaryLabel().resolve();
        fill.setAlphaF(float(dotOpacity(index)));
        painter.setBrush(fill);
        const QPointF centre = QRectF(dotRect(index)).center();
        painter.drawEllipse(QRectF(centre.x() - 3, centre.y() - 3, 6, 6));
    }
}

void VerticalListPageDots::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void VerticalListPageDots::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void VerticalListPageDots::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void VerticalListPageDots::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !onSwitch)
        return;
    const QPoint at = event->position().toPoint();
    if (dotRect(0).contains(at))
        onSwitch(QStringLiteral("time"), false);
    else if (dotRect(1).contains(at))
        onSwitch(QStringLiteral("app"), true);
}

void VerticalListPageDots::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const QPoint delta = event->angleDelta();
    // The larger axis: a horizontal wheel or swipe counts as a vertical one.
    const int travel = std::abs(delta.y()) >= std::abs(delta.x()) ? -delta.y() : delta.x();
    if (travel == 0)
        return;
    // A change of direction starts again.
    if ((travel > 0) != (m_wheelTravel > 0))
        m_wheelTravel = 0;
    m_wheelTravel = std::clamp(m_wheelTravel + travel, -1200, 1200);
    constexpr int notch = 120;
    if (std::abs(m_wheelTravel) < notch || !onSwitch)
        return;
    const bool towardApp = m_wheelTravel > 0;
    m_wheelTravel = 0;
    if (towardApp == !m_timeMode)
        return;
    if (towardApp)
        onSwitch(QStringLiteral("app"), true);
    else
        onSwitch(QStringLiteral("time"), false);
}

// --- Segment -------------------------------------------------------------------------------------

VerticalListBarSegment::VerticalListBarSegment(QString id, std::optional<QPixmap> icon, bool isPrivate, bool roundIcon,
                                               Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_icon(std::move(icon))
    , m_isPrivate(isPrivate)
{
    setFixedSize(PanelBarSegmentLook::segmentSize);
    m_look = new PanelBarSegmentLook(
        [this, roundIcon](QPainter& painter, const QRectF& frame) {
            paintCircularIcon(painter, frame, m_icon, m_isPrivate, roundIcon);
        },
        scheduler, this);
    m_look->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_look->move(0, 0);
    quaymarkTip(this, [this] { return m_text; });
}

void VerticalListBarSegment::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
}

void VerticalListBarSegment::setLifted(bool lifted)
{
    if (lifted == m_lifted)
        return;
    m_lifted = lifted;
    m_look->setVisible(!lifted);
}

void VerticalListBarSegment::paintCircularIcon(QPainter& painter, const QRectF& frame,
                                               const std::optional<QPixmap>& icon, bool isPrivate, bool scaledIcon)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(frame);
    painter.setClipPath(circle);
    if (icon && !icon->isNull()) {
        // Application icons carry a margin: drawn as the larger icon, scaled, so the artwork fills the circle.
        const double grow =
            scaledIcon ? circularAppIconSize / circularIconFrameSide * circularAppIconVisibleScale : 1.0;
        const QSizeF side = frame.size() * grow;
        painter.drawPixmap(QRectF(frame.center() - QPointF(side.width() / 2, side.height() / 2), side), *icon,
                           QRectF(icon->rect()));
    }
    painter.restore();
    if (isPrivate) {
        // The private-window mark at the bottom-trailing corner, 11 across.
        const QRectF badge(frame.right() - 11 + 3, frame.bottom() - 11 + 3, 11, 11);
        painter.save();
        painter.setPen(QPen(QColor(255, 255, 255), 1));
        painter.setBrush(QColor(80, 60, 140));
        painter.drawEllipse(badge);
        painter.restore();
    }
}

void VerticalListBarSegment::paintEvent(QPaintEvent*) {}

void VerticalListBarSegment::enterEvent(QEnterEvent* event)
{
    m_look->setHovering(true);
    if (onHover)
        onHover(true);
    QWidget::enterEvent(event);
}

void VerticalListBarSegment::leaveEvent(QEvent* event)
{
    m_look->setHovering(false);
    if (onHover)
        onHover(false);
    QWidget::leaveEvent(event);
}

void VerticalListBarSegment::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->globalPosition().toPoint();
    event->accept();
}

void VerticalListBarSegment::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    m_pressAt.reset();
    if (rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

void VerticalListBarSegment::contextMenuEvent(QContextMenuEvent* event)
{
    if (onContextMenu) {
        onContextMenu(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

const QPixmap& verticalListAllGroupsIcon()
{
    static const QPixmap icon = [] {
        QSvgRenderer renderer(ResourceLocator::resourcePath(QStringLiteral("PanelListAll.svg")));
        if (!renderer.isValid())
            return QPixmap();
        QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        return QPixmap::fromImage(image);
    }();
    return icon;
}

} // namespace quaymark
