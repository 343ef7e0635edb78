#include "Support/Settings/SettingsWindowTitleBar.hpp"

#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>
#include <QWindow>

namespace quaymark {

namespace {

QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor systemRed(double alpha)
{
    QColor red(255, 59, 48);
    red.setAlphaF(static_cast<float>(alpha));
    return red;
}

} // namespace

SettingsWindowCloseButton::SettingsWindowCloseButton(QWidget* parent)
    : QAbstractButton(parent), m_animation(new QVariantAnimation(this))
{
    setFixedSize(26, 26);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QuaymarkL10n::string("settings.window.close", "Close Settings"));
    quaymarkTip(this, [] { return QuaymarkL10n::string("settings.window.close", "Close Settings"); });
    m_animation->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    m_animation->setEasingCurve(QuaymarkMotion::smallAnimationCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
}

QColor SettingsWindowCloseButton::glyphColor() const
{
    return mix(QuaymarkSystemColors::label().opacity(0.38).resolve(), Qt::white, m_progress);
}

QColor SettingsWindowCloseButton::circleColor() const
{
    return mix(QuaymarkSystemColors::label().opacity(0.04).resolve(), systemRed(0.88), m_progress);
}

void SettingsWindowCloseButton::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const double target = hovered ? 1.0 : 0.0;
    m_animation->stop();
    if (QuaymarkMotion::smallAnimationsAllowed()) {
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_progress = target;
        update();
    }
}

void SettingsWindowCloseButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void SettingsWindowCloseButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SettingsWindowCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(circleColor());
    p.drawEllipse(QRectF(rect()));
    const QPixmap glyph = QuaymarkIcons::pixmap(QStringLiteral("xmark"), 10, glyphColor(), devicePixelRatioF());
    if (!glyph.isNull()) {
        const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        p.drawPixmap(QRectF(QPointF(13 - size.width() / 2, 13 - size.height() / 2), size), glyph,
                     QRectF(glyph.rect()));
    }
}

SettingsWindowTitleBar::SettingsWindowTitleBar(QWidget* parent)
    : QWidget(parent),
      m_close(new SettingsWindowCloseButton(this)),
      m_icon(new QLabel(this)),
      m_title(new QLabel(QuaymarkL10n::string("settings.window.title", "Quaymark Settings"), this))
{
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_title->setFont(QuaymarkFont::system(13, QFont::DemiBold));
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        m_icon->setPixmap(appIcon.pixmap(QSize(19, 19), devicePixelRatioF()));
    m_icon->setFixedSize(19, 19);
    m_icon->setScaledContents(false);
    // The title group takes no clicks: presses reach the drag surface beneath.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* titleGroup = new QWidget(this);
    titleGroup->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* groupLayout = new QHBoxLayout(titleGroup);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(7);
    groupLayout->addWidget(m_icon);
    groupLayout->addWidget(m_title);
    m_icon->setParent(titleGroup);
    m_title->setParent(titleGroup);

    // The title is centred in the bar; the close button sits at the leading edge above it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(titleGroup);
    layout->addStretch(1);
    m_close->raise();
    m_close->move(14, (46 - m_close->height()) / 2);

    connect(m_close, &QAbstractButton::clicked, this, &SettingsWindowTitleBar::closeWindow);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &SettingsWindowTitleBar::closeWindow);
}

void SettingsWindowTitleBar::setCloseAction(std::function<void()> action)
{
    m_closeAction = std::move(action);
}

void SettingsWindowTitleBar::closeWindow()
{
    if (m_closeAction) {
        m_closeAction();
        return;
    }
    if (QWidget* w = window(); w && w != this)
        w->close();
}

void SettingsWindowTitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QuaymarkThemeColors::titleBarBackground().resolve());
}

void SettingsWindowTitleBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_close->move(14, (height() - m_close->height()) / 2);
}

void SettingsWindowTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    QWidget* w = window();
    if (!w || w == this)
        return;
    if (QWindow* handle = w->windowHandle(); handle && handle->startSystemMove())
        return;
    m_dragOffset = event->globalPosition().toPoint() - w->frameGeometry().topLeft();
}

void SettingsWindowTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - *m_dragOffset);
    event->accept();
}

void SettingsWindowTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    event->accept();
}

void SettingsWindowTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Neither zooms nor minimises; a double press just starts another drag.
    mousePressEvent(event);
}

} // namespace quaymark
