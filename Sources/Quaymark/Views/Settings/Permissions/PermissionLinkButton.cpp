#include "Views/Settings/Permissions/PermissionLinkButton.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quaymark {

namespace {
constexpr int symbolSpacing = 4;
}

PermissionLinkButton::PermissionLinkButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(m_look.text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont PermissionLinkButton::textFont() const
{
    return QuaymarkFont::system(m_look.textSize, static_cast<QFont::Weight>(m_look.textWeight));
}

QSize PermissionLinkButton::sizeHint() const
{
    if (!m_look.fixedSize.isEmpty())
        return m_look.fixedSize;
    const QFontMetricsF metrics(textFont());
    double width = m_look.text.isEmpty() ? 0 : metrics.horizontalAdvance(m_look.text);
    if (!m_look.symbol.isEmpty())
        width += m_look.symbolSize + (m_look.text.isEmpty() ? 0 : symbolSpacing);
    const double height = std::max(metrics.height(), m_look.symbolSize);
    return {static_cast<int>(std::ceil(width)) + 2 * m_look.horizontalPadding,
            static_cast<int>(std::ceil(height)) + 2 * m_look.verticalPadding};
}

void PermissionLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = QuaymarkThemeColors::accentLink().resolve();
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    if (m_look.capsule) {
        QPainterPath capsule;
        const QRectF frame = QRectF(rect());
        capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        painter.fillPath(capsule, QuaymarkThemeColors::controlAccent().opacity(0.14).resolve());
    }
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const double textWidth = m_look.text.isEmpty() ? 0 : metrics.horizontalAdvance(m_look.text);
    const double symbolWidth = m_look.symbol.isEmpty() ? 0 : m_look.symbolSize;
    const double gap = (textWidth > 0 && symbolWidth > 0) ? symbolSpacing : 0;
    double x = (width() - (textWidth + symbolWidth + gap)) / 2;
    const double centreY = height() / 2.0;
    const auto drawSymbol = [&] {
        if (symbolWidth <= 0)
            return;
        const QPixmap symbol = QuaymarkIcons::pixmap(m_look.symbol, m_look.symbolSize, color, devicePixelRatioF());
        painter.drawPixmap(QRectF(x, centreY - m_look.symbolSize / 2, m_look.symbolSize, m_look.symbolSize), symbol,
                           QRectF(symbol.rect()));
        x += symbolWidth + gap;
    };
    if (m_look.symbolLeads)
        drawSymbol();
    if (textWidth > 0) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_look.text);
        x += textWidth + gap;
    }
    if (!m_look.symbolLeads)
        drawSymbol();
}

} // namespace quaymark
