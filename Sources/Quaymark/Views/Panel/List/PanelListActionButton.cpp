#include "Views/Panel/List/PanelListActionButton.hpp"

#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Panel/List/NativeReorderSource.hpp"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace quaymark {

PanelListActionButtonStyle::Look PanelListActionButtonStyle::look(bool hovering, bool enabled, bool motionAllowed,
                                                                  bool iconDragging) const
{
    Look result;
    result.hot = hovering && enabled;
    result.scale = (result.hot && showsHoverChrome && !iconDragging && motionAllowed) ? hotScale : 1;
    result.highlightOpacity = (result.hot && showsHoverChrome) ? hotHighlightOpacity : 0;
    result.animates = motionAllowed;
    return result;
}

// --- LocalHoverRow -------------------------------------------------------------------------------

LocalHoverRow::LocalHoverRow(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void LocalHoverRow::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void LocalHoverRow::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void LocalHoverRow::hideEvent(QHideEvent* event)
{
    setHovering(false);
    QWidget::hideEvent(event);
}

bool LocalHoverRow::eventFilter(QObject* watched, QEvent* event)
{
    // Watched only while hovered: a menu went away, perhaps the last one.
    if (event->type() == QEvent::Hide && qobject_cast<QMenu*>(watched))
        QTimer::singleShot(0, this, [this] { leaveIfPointerElsewhere(); });
    return QWidget::eventFilter(watched, event);
}

void LocalHoverRow::leaveIfPointerElsewhere()
{
    if (!m_hovering || OpenMenus::isAnyOpen())
        return;
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under && (under == this || isAncestorOf(under)))
        return;
    // The leave the menu kept from the row, for the row and whatever watches it (its tooltip).
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(this, &leave);
}

void LocalHoverRow::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    if (onHover)
        onHover(hovering);
    Q_EMIT hoverChanged(hovering);
}

// --- PanelListActionButton -----------------------------------------------------------------------

PanelListActionButton::PanelListActionButton(QString iconName, double iconPointSize, PanelListActionButtonStyle style,
                                             QWidget* parent)
    : QAbstractButton(parent)
    , m_iconName(std::move(iconName))
    , m_iconPointSize(iconPointSize)
    , m_style(std::move(style))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void PanelListActionButton::setIconImage(const QImage& templateImage)
{
    m_iconImage = templateImage;
    update();
}

PanelListActionButtonStyle::Look PanelListActionButton::currentLook() const
{
    return m_style.look(m_hovering, isEnabled(), QuaymarkMotion::smallAnimationsAllowed(),
                        NativeReorderSource::isAnyDragActive());
}

double PanelListActionButton::hotProgress() const
{
    if (m_animation && m_animation->state() == QAbstractAnimation::Running)
        return m_animation->currentValue().toDouble();
    return m_drawnHot ? 1 : 0;
}

void PanelListActionButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    lookChanged();
    QAbstractButton::enterEvent(event);
}

void PanelListActionButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    lookChanged();
    QAbstractButton::leaveEvent(event);
}

void PanelListActionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        lookChanged();
    QAbstractButton::changeEvent(event);
}

void PanelListActionButton::lookChanged()
{
    const PanelListActionButtonStyle::Look look = currentLook();
    const bool hotChanged = look.hot != m_drawnHot;
    const double from = hotProgress();
    m_drawnLook = look;
    m_drawnHot = look.hot;
    if (hotChanged && look.animates) {
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setDuration(PanelListActionButtonStyle::animationMilliseconds);
            m_animation->setEasingCurve(QEasingCurve::OutQuad);
            connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        }
        m_animation->stop();
        m_animation->setStartValue(from);
        m_animation->setEndValue(look.hot ? 1.0 : 0.0);
        m_animation->start();
    } else if (m_animation) {
        m_animation->stop();
    }
    update();
}

void PanelListActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The hot look is reached by `progress`; at rest everything is as the style's resting values.
    const double progress = hotProgress();
    const PanelListActionButtonStyle::Look& hot = m_drawnLook;
    const double scale = 1 + (std::max(hot.scale, 1.0) - 1) * progress;
    const double highlight = hot.highlightOpacity * progress;
    const double side = m_style.size;
    const QPointF centre = QRectF(rect()).center();
    const QRectF square(centre.x() - side / 2, centre.y() - side / 2, side, side);
    if (highlight > 0) {
        QColor chrome = QuaymarkSystemColors::label().resolve();
        chrome.setAlphaF(chrome.alphaF() * highlight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chrome);
        painter.drawEllipse(square);
    }
    const QColor rest = m_style.color.resolve();
    const QColor over = m_style.hoverColor.resolve();
    const QColor color = progress >= 1 ? over : progress <= 0 ? rest : quaymarkBlend(rest, progress, over);
    painter.translate(centre);
    painter.scale(scale, scale);
    if (!m_iconImage.isNull()) {
        const double side = m_iconPointSize;
        painter.drawImage(QRectF(-side / 2, -side / 2, side, side), QuaymarkIcons::tinted(m_iconImage, color));
        return;
    }
    // A name the icon set lacks leaves the place empty.
    const std::optional<QImage> image
        = QuaymarkIcons::tintedImage(m_iconName, m_iconPointSize, color, devicePixelRatioF());
    if (!image)
        return;
    const QSizeF size = QSizeF(image->size()) / image->devicePixelRatio();
    painter.drawImage(QPointF(-size.width() / 2, -size.height() / 2), *image);
}

} // namespace quaymark
