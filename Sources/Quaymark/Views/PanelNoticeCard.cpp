#include "Views/PanelNoticeCard.hpp"
#include "Views/NoticeCardPainting.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kNoticePadding = kNoticeCardPadding;
constexpr double kNoticeDismissSide = kNoticeCardDismissSide;
constexpr int kNoticeTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont noticeMessageFont(double size)
{
    return QuaymarkFont::system(size * 0.9);
}

} // namespace

PanelNoticeCard::PanelNoticeCard(QString glyph, QWidget* parent)
    : QWidget(parent)
    , m_glyph(std::move(glyph))
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_panelFontSize.observe(this, [this] {
        updateGeometry();
        update();
        Q_EMIT presentationChanged();
    });
    connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, this, qOverload<>(&QWidget::update));
    hide();
}

void PanelNoticeCard::presentMessage(const QString& title, const QString& message)
{
    m_title = title;
    m_message = message;
    m_hoversDismiss = false;
    m_pressedDismiss = false;
    show();
    raise();
    updateGeometry();
    update();
    Q_EMIT presentationChanged();
}

void PanelNoticeCard::dismiss()
{
    if (isHidden())
        return;
    hide();
    Q_EMIT presentationChanged();
}

double PanelNoticeCard::fontSize() const
{
    return std::clamp(m_panelFontSize.value(), 9.0, 24.0);
}

double PanelNoticeCard::headerHeight() const
{
    return std::ceil(fontSize() * 1.2) + 14;
}

QRectF PanelNoticeCard::messageFrame(double width) const
{
    const double textWidth = std::max(1.0, width - 2 * kNoticePadding);
    const QRectF bounds = QFontMetricsF(noticeMessageFont(fontSize()))
                              .boundingRect(QRectF(0, 0, textWidth, 10000), kNoticeTextFlags, m_message);
    return {kNoticePadding, headerHeight(), textWidth, std::ceil(bounds.height())};
}

int PanelNoticeCard::heightForWidth(int width) const
{
    return int(std::ceil(messageFrame(width).bottom() + kNoticePadding));
}

QSize PanelNoticeCard::sizeHint() const
{
    return {280, heightForWidth(280)};
}

QRectF PanelNoticeCard::dismissButtonFrame() const
{
    const double h = headerHeight();
    return {width() - kNoticePadding - kNoticeDismissSide + 4, (h - kNoticeDismissSide) / 2 + 2, kNoticeDismissSide,
            kNoticeDismissSide};
}

void PanelNoticeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double size = fontSize();
    paintNoticeCard(painter, *this, {m_glyph, m_title, headerHeight(), size, dismissButtonFrame(), m_hoversDismiss});
    const QColor primary = QuaymarkThemeColors::primaryText().resolve();

    painter.setFont(noticeMessageFont(size));
    painter.setPen(primary);
    painter.drawText(messageFrame(width()), kNoticeTextFlags, m_message);
}

void PanelNoticeCard::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = dismissButtonFrame().contains(event->position());
    if (over == m_hoversDismiss)
        return;
    m_hoversDismiss = over;
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PanelNoticeCard::leaveEvent(QEvent*)
{
    if (!m_hoversDismiss)
        return;
    m_hoversDismiss = false;
    update();
}

void PanelNoticeCard::mousePressEvent(QMouseEvent* event)
{
    m_pressedDismiss = event->button() == Qt::LeftButton && dismissButtonFrame().contains(event->position());
}

void PanelNoticeCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool pressed = std::exchange(m_pressedDismiss, false);
    if (pressed && event->button() == Qt::LeftButton && dismissButtonFrame().contains(event->position()))
        dismiss();
}

} // namespace quaymark
