#include "Views/WindowLayout/Assist/WindowLayoutAssistPill.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistColors.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quaymark {

WindowLayoutAssistPill::WindowLayoutAssistPill(const WindowLayoutAssistCountdown& countdown,
                                               std::function<void()> onExpand, QWidget* parent)
    : QAbstractButton(parent), m_countdown(countdown), m_onExpand(std::move(onExpand))
{
    setText(QuaymarkL10n::text(QStringLiteral("windowLayout.assist.title"), QStringLiteral("Fill the Other Half")));
    setFont(QuaymarkFont::system(13, QFont::Medium));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const std::function<void()> expand = m_onExpand)
            expand();
    });
    connect(&countdown, &WindowLayoutAssistCountdown::deadlineChanged, this, qOverload<>(&QWidget::update));
}

QSize WindowLayoutAssistPill::sizeHint() const
{
    const double title = QFontMetricsF(font()).horizontalAdvance(text());
    return QSize(static_cast<int>(std::ceil(leadingPadding + ringSize + spacing + title + trailingPadding)), height);
}

double WindowLayoutAssistPill::ringShare() const { return m_countdown.remainingShare(); }

void WindowLayoutAssistPill::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void WindowLayoutAssistPill::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

void WindowLayoutAssistPill::paintEvent(QPaintEvent*)
{
    const WindowLayoutAssistColors colors = WindowLayoutAssistColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.background);
    painter.drawRoundedRect(capsule, radius, radius);

    const QRectF ring(leadingPadding, (height - ringSize) / 2.0, ringSize, ringSize);
    const QRectF circle = ring.adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(Qt::NoBrush);
    QPen track(WindowLayoutAssistColors::withOpacity(colors.ink, 0.08), 1.5, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(circle);
    const double share = ringShare();
    if (share > 0) {
        QPen arc(WindowLayoutAssistColors::withOpacity(colors.ink, 0.35), 1.5, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // From the top, clockwise, as much as is left.
        painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(share * 360 * 16)));
    }
    const qreal ratio = devicePixelRatioF();
    const QPixmap plus = QuaymarkIcons::pixmap(QStringLiteral("plus"), 7, colors.text, ratio);
    const QSizeF plusSize = plus.deviceIndependentSize();
    painter.drawPixmap(QPointF(ring.center().x() - plusSize.width() / 2, ring.center().y() - plusSize.height() / 2), plus);

    painter.setPen(colors.text);
    painter.setFont(font());
    const QRectF title(ring.right() + spacing, 0, width() - ring.right() - spacing - trailingPadding, height);
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace quaymark
