#include "Views/Conversations/ConversationPreviewCardView.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

ConversationPreviewCardView::Body ConversationPreviewCardView::body(const ConversationPreview& conversation,
                                                                    const std::optional<ConversationPreviewDetail>& detail)
{
    if (std::holds_alternative<ConversationPreview::ClosedTab>(conversation.source))
        return Body::none;
    if (const auto* thread = std::get_if<ConversationPreview::Thread>(&conversation.source);
        thread && thread->kind == ConversationPreviewKind::workBuddy)
        return Body::none;
    if (!detail)
        return Body::reservedLines;
    return detail->lastMessage ? Body::message : Body::none;
}

ConversationPreviewCardView::Fonts ConversationPreviewCardView::fonts(double panelFontSize)
{
    const double titleSize = std::max(panelFontSize, 10.0);
    return {QuaymarkFont::system(titleSize, QFont::Medium), QuaymarkFont::system(std::max(panelFontSize * 0.8, 9.0)),
            QuaymarkFont::system(titleSize - 1)};
}

ConversationPreviewCardView::ConversationPreviewCardView(QWidget* parent) : QWidget(parent), m_fonts(fonts(14))
{
    setObjectName(QStringLiteral("conversationPreviewCard"));
    setFixedWidth(cardWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ConversationPreviewCardView::setContent(const ConversationPreview& conversation, const QImage& icon,
                                             const QString& title, const std::optional<QString>& subtitle,
                                             const std::optional<ConversationPreviewDetail>& detail, double panelFontSize)
{
    m_conversation = conversation;
    m_icon = icon;
    m_title = title;
    m_subtitle = subtitle ? *subtitle : QStringLiteral(" ");
    m_fonts = fonts(panelFontSize);
    m_body = body(conversation, detail);
    m_messageLines.clear();
    if (m_body == Body::message)
        layOutMessage(*detail->lastMessage);
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

void ConversationPreviewCardView::layOutMessage(const QString& text)
{
    QString prepared = text;
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, m_fonts.message);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> lines; // start and length of each line
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(messageWidth());
        lines.append({line.textStart(), line.textLength()});
        if (lines.size() > messageLineLimit)
            break;
    }
    layout.endLayout();
    const QFontMetricsF metrics(m_fonts.message);
    for (int i = 0; i < std::min<int>(int(lines.size()), messageLineLimit); ++i) {
        const bool last = i == messageLineLimit - 1 && lines.size() > messageLineLimit;
        // The last line shown takes the rest of the text, cut with an ellipsis.
        QString shown = last ? prepared.mid(lines[i].first) : prepared.mid(lines[i].first, lines[i].second);
        shown.replace(QChar::LineSeparator, QLatin1Char(' '));
        shown = last ? metrics.elidedText(shown.simplified(), Qt::ElideRight, messageWidth()) : shown.trimmed();
        m_messageLines.append(shown);
    }
    // A message of blank lines only still shows one (empty) line.
    if (m_messageLines.isEmpty())
        m_messageLines.append(QString());
}

double ConversationPreviewCardView::titleRowHeight() const
{
    return std::max<double>(iconSide, std::ceil(QFontMetricsF(m_fonts.title).height()));
}

double ConversationPreviewCardView::messageLineHeight() const
{
    return std::ceil(QFontMetricsF(m_fonts.message).height());
}

double ConversationPreviewCardView::messageBlockHeight() const
{
    const int lines = m_body == Body::reservedLines ? messageLineLimit : m_body == Body::message ? int(m_messageLines.size()) : 0;
    if (lines == 0)
        return 0;
    return messageTop + lines * messageLineHeight() + (lines - 1) * messageLineSpacing;
}

QSize ConversationPreviewCardView::sizeHint() const
{
    const double subtitle = std::ceil(QFontMetricsF(m_fonts.subtitle).height());
    const double height = padding + titleRowHeight() + subtitleTop + subtitle + messageBlockHeight() + padding;
    return QSize(cardWidth, int(std::ceil(height)));
}

void ConversationPreviewCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double rowHeight = titleRowHeight();
    const QRectF iconBox(padding, padding + (rowHeight - iconSide) / 2, iconSide, iconSide);
    if (!m_icon.isNull()) {
        const QSizeF fitted = QSizeF(m_icon.size()).scaled(iconBox.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(iconBox.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_icon);
    } else {
        QColor tint = QuaymarkSystemColors::secondaryLabel().resolve();
        tint.setAlphaF(tint.alphaF() * 0.7);
        painter.drawPixmap(iconBox.topLeft(), QuaymarkIcons::pixmap(QStringLiteral("globe"), iconSide, tint, devicePixelRatioF()));
    }

    const double textLeft = padding + iconSide + iconSpacing;
    const double textWidth = cardWidth - padding - textLeft;
    painter.setFont(m_fonts.title);
    painter.setPen(QuaymarkSystemColors::label().resolve());
    painter.drawText(QRectF(textLeft, padding, textWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(m_fonts.title).elidedText(m_title, Qt::ElideRight, textWidth));

    const double indentLeft = padding + textIndent;
    const double indentWidth = cardWidth - padding - indentLeft;
    double y = padding + rowHeight + subtitleTop;
    const double subtitleHeight = std::ceil(QFontMetricsF(m_fonts.subtitle).height());
    QColor secondary = QuaymarkSystemColors::secondaryLabel().resolve();
    QColor subtitleColour = secondary;
    subtitleColour.setAlphaF(subtitleColour.alphaF() * 0.8);
    painter.setFont(m_fonts.subtitle);
    painter.setPen(subtitleColour);
    painter.drawText(QRectF(indentLeft, y, indentWidth, subtitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(m_fonts.subtitle).elidedText(m_subtitle, Qt::ElideRight, indentWidth));
    y += subtitleHeight;

    if (m_body != Body::message)
        return; // the reserved lines are blank
    y += messageTop;
    const double lineHeight = messageLineHeight();
    painter.setFont(m_fonts.message);
    painter.setPen(secondary);
    for (const QString& line : m_messageLines) {
        painter.drawText(QRectF(indentLeft, y, indentWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += lineHeight + messageLineSpacing;
    }
}

void ConversationPreviewCardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace quaymark
