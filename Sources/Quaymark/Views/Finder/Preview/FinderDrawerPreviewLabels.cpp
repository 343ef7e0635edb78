#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QLayout>
#include <QTextLayout>

namespace quaymark {

namespace {

// The text broken anywhere into lines of the width.
QStringList previewWrappedLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

} // namespace

FinderDrawerPreviewValueLabel::FinderDrawerPreviewValueLabel(const QString& text, int maximumLines, QWidget* parent)
    : QLabel(parent), m_full(text), m_maximumLines(std::max(1, maximumLines))
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel::setText(m_full);
}

void FinderDrawerPreviewValueLabel::setColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

QStringList FinderDrawerPreviewValueLabel::shownLines(int width) const
{
    const QFont shownFont = font();
    QStringList lines = previewWrappedLines(m_full, shownFont, width);
    if (lines.size() <= m_maximumLines)
        return lines;
    // The middle goes: the longest cut whose lines still fit.
    const QFontMetrics metrics(shownFont);
    QString fitted = metrics.elidedText(m_full, Qt::ElideMiddle, width * m_maximumLines);
    lines = previewWrappedLines(fitted, shownFont, width);
    for (int budget = width * m_maximumLines; lines.size() > m_maximumLines && budget > 0; budget -= std::max(4, width / 16)) {
        fitted = metrics.elidedText(m_full, Qt::ElideMiddle, budget);
        lines = previewWrappedLines(fitted, shownFont, width);
    }
    return lines.mid(0, m_maximumLines);
}

void FinderDrawerPreviewValueLabel::refit()
{
    const QString shown = shownLines(width()).join(u'\n');
    if (shown != text())
        QLabel::setText(shown);
}

void FinderDrawerPreviewValueLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

QSize FinderDrawerPreviewValueLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(m_full) + 2;
    return {natural, metrics.height()};
}

QSize FinderDrawerPreviewValueLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("W…W")), metrics.height()};
}

int FinderDrawerPreviewValueLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    return int(shownLines(width).size()) * metrics.lineSpacing();
}

QSize FinderDrawerPreviewWrappingBox::minimumSizeHint() const
{
    const QSize base = QWidget::minimumSizeHint();
    if (!layout() || !layout()->hasHeightForWidth() || width() <= 0)
        return base;
    return {base.width(), std::max(base.height(), layout()->totalHeightForWidth(width()))};
}

void FinderDrawerPreviewWrappingBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

FinderDrawerPreviewChip::FinderDrawerPreviewChip(const QString& name, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FinderDrawerPreviewChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {7 + 6 + 4 + metrics.horizontalAdvance(text()) + 7, metrics.height() + 4};
}

void FinderDrawerPreviewChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = m_color;
    wash.setAlphaF(0.13f * float(m_color.alphaF()));
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, wash);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(7, (height() - 6) / 2.0, 6, 6));
    painter.setPen(QuaymarkThemeColors::primaryText().resolve());
    painter.setFont(font());
    painter.drawText(QRect(7 + 6 + 4, 0, width() - 17, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace quaymark
