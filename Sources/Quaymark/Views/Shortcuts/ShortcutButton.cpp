#include "Views/Shortcuts/ShortcutButton.hpp"

#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/RunningAppsList/ScreenFrameReader.hpp"
#include "Support/DockTiles/DockHoverTargetView.hpp"
#include "Support/RunningAppsList/RunningStatusLightRenderer.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace quaymark {

namespace {

constexpr int buttonMagnificationMilliseconds = 220;

} // namespace

ShortcutButton::ShortcutButton(const QUuid& id, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // Behind the icon's cell: where icon flights to and from this shortcut start and end.
    m_frameReader = new ScreenFrameReader<QUuid>(MainPanelIconFrames::shortcuts(), id, this);
    m_frameReader->lower();
    setCell(QRect(0, 0, 28, 28));
}

ShortcutButton::~ShortcutButton()
{
    // The target goes first: its hide would report a leave to a button half gone.
    delete std::exchange(m_hoverTarget, nullptr);
}

int ShortcutButton::margin(double iconSize)
{
    // The light hangs 6 points under the icon; a magnified icon grows 7 % on each side.
    return int(std::ceil(std::max(7.0, iconSize * (kMagnifiedScale - 1) / 2 + 1)));
}

void ShortcutButton::setLook(Look look)
{
    if (look == m_look)
        return;
    const bool resized = look.iconSize != m_look.iconSize;
    m_look = std::move(look);
    if (resized)
        setCell(QRect(m_cell.topLeft(), QSize(int(std::round(m_look.iconSize)), int(std::round(m_look.iconSize)))));
    update();
}

void ShortcutButton::setCell(const QRect& cell)
{
    m_cell = cell;
    const int m = margin(m_look.iconSize);
    setGeometry(cell.adjusted(-m, -m, m, m));
    if (m_hoverTarget)
        m_hoverTarget->setGeometry(QRect(m, m, cell.width(), cell.height()));
    m_frameReader->setGeometry(QRect(m, m, cell.width(), cell.height()));
}

QRectF ShortcutButton::iconFrame() const
{
    const int m = margin(m_look.iconSize);
    return QRectF(m, m, m_look.iconSize, m_look.iconSize);
}

QRectF ShortcutButton::globalCellFrame() const
{
    const QRectF frame = iconFrame();
    return QRectF(QPointF(mapToGlobal(frame.topLeft().toPoint())), frame.size());
}

double ShortcutButton::shakeOffset(double progress)
{
    return std::sin(progress * 6 * std::numbers::pi) * 4;
}

void ShortcutButton::setMagnified(bool magnified, bool animated)
{
    if (magnified == m_magnified)
        return;
    m_magnifiedFrom = displayedScale();
    m_magnified = magnified;
    if (!animated || !QuaymarkMotion::smallAnimationsAllowed() || !isVisible()) {
        if (m_magnification)
            m_magnification->stop();
        update();
        return;
    }
    if (!m_magnification) {
        m_magnification = new QVariantAnimation(this);
        m_magnification->setStartValue(0.0);
        m_magnification->setEndValue(1.0);
        m_magnification->setDuration(buttonMagnificationMilliseconds);
        m_magnification->setEasingCurve(QEasingCurve::OutQuad);
        connect(m_magnification, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_magnification->stop();
    m_magnification->start();
}

double ShortcutButton::displayedScale() const
{
    const double target = m_magnified ? kMagnifiedScale : 1.0;
    double scale = target;
    if (m_magnification && m_magnification->state() == QAbstractAnimation::Running)
        scale = m_magnifiedFrom + (target - m_magnifiedFrom) * m_magnification->currentValue().toDouble();
    return m_look.pressed ? scale * kPressedScale : scale;
}

void ShortcutButton::followDockHover(DockHoverTracker* tracker)
{
    delete std::exchange(m_hoverTarget, nullptr);
    if (!tracker)
        return;
    m_hoverTarget = new DockHoverTargetView(*tracker, this);
    const int m = margin(m_look.iconSize);
    m_hoverTarget->setGeometry(QRect(m, m, m_cell.width(), m_cell.height()));
    QPointer<ShortcutButton> self(this);
    m_hoverTarget->setHandler([self](bool hovering, const QRectF& frame) {
        if (!self)
            return;
        self->m_hovering = hovering;
        Q_EMIT self->hoverChanged(hovering, frame);
    });
    m_hoverTarget->show();
}

bool ShortcutButton::cellContains(const QPointF& point) const
{
    return iconFrame().contains(point);
}

void ShortcutButton::reportHover(bool hovering)
{
    if (m_hoverTarget || hovering == m_hovering)
        return;
    m_hovering = hovering;
    Q_EMIT hoverChanged(hovering, globalCellFrame());
}

void ShortcutButton::paintEvent(QPaintEvent*)
{
    if (m_look.dragged)
        return; // the drag image stands in for it
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_look.blank)
        painter.setOpacity(kBlankOpacity);
    QRectF frame = iconFrame().translated(shakeOffset(m_look.shakeProgress), 0);
    const double scale = displayedScale();
    const QPointF centre = frame.center();
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    if (!m_look.image.isNull()) {
        if (m_look.isTemplate) {
            const QImage tinted = QuaymarkIcons::tinted(m_look.image, QuaymarkSystemColors::label().resolve());
            painter.drawImage(frame, tinted);
        } else {
            QPainterPath clip;
            clip.addRoundedRect(frame, m_look.cornerRadius, m_look.cornerRadius);
            painter.setClipPath(clip);
            painter.drawImage(frame, m_look.image);
        }
    }
    painter.restore();
    if (m_look.open) {
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        RunningStatusLightRenderer::draw(painter, m_look.light, HorizontalTileStrip::runningLightFrame(frame));
    }
}

void ShortcutButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !cellContains(event->position())) {
        event->ignore();
        return;
    }
    m_pressPoint = event->position().toPoint();
    m_dragging = false;
    Q_EMIT pressChanged(true);
    event->accept();
}

void ShortcutButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPoint || !(event->buttons() & Qt::LeftButton)) {
        reportHover(cellContains(event->position()));
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    if (m_dragging) {
        Q_EMIT dragMoved(global);
    } else if ((event->position().toPoint() - *m_pressPoint).manhattanLength() >= kDragDistance) {
        m_dragging = true;
        Q_EMIT pressChanged(false);
        Q_EMIT dragBegan(global);
    }
    event->accept();
}

void ShortcutButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPoint) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressPoint.reset();
    const bool dragged = std::exchange(m_dragging, false);
    Q_EMIT pressChanged(false);
    if (dragged)
        Q_EMIT dragEnded(event->globalPosition().toPoint());
    else if (cellContains(event->position()))
        Q_EMIT clicked();
    event->accept();
}

void ShortcutButton::contextMenuEvent(QContextMenuEvent* event)
{
    if (!cellContains(event->pos()) || !receivers(SIGNAL(contextMenuRequested(QPoint)))) {
        event->ignore();
        return;
    }
    Q_EMIT contextMenuRequested(event->globalPos());
    event->accept();
}

void ShortcutButton::enterEvent(QEnterEvent* event)
{
    reportHover(cellContains(event->position()));
    QWidget::enterEvent(event);
}

void ShortcutButton::leaveEvent(QEvent* event)
{
    reportHover(false);
    QWidget::leaveEvent(event);
}

void ShortcutButton::hideEvent(QHideEvent* event)
{
    if (m_pressPoint) {
        m_pressPoint.reset();
        Q_EMIT pressChanged(false);
    }
    if (std::exchange(m_dragging, false))
        Q_EMIT dragEnded(QCursor::pos());
    reportHover(false);
    QWidget::hideEvent(event);
}

} // namespace quaymark
