#include "Views/Finder/Preview/FinderDrawerFileName.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace quaymark {

namespace {

// Lays the name out at the width, wrapping at any character; the caller draws or measures it.
void layOutFileName(QTextLayout& layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

} // namespace

FinderDrawerFileName::FinderDrawerFileName(QString text, double fontSize, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_fontSize(fontSize)
{
    setFont(nameFont(m_fontSize));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(m_text);
}

QFont FinderDrawerFileName::nameFont(double fontSize)
{
    return QuaymarkFont::system(fontSize, QFont::DemiBold);
}

void FinderDrawerFileName::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

FinderDrawerFileName::Lines FinderDrawerFileName::lines(const QString& text, const QFont& font, double width)
{
    width = std::max(width, 1.0);
    QTextLayout layout(text, font);
    layOutFileName(layout, width);
    Lines lines;
    double height = 0;
    for (int index = 0; index < layout.lineCount(); ++index)
        height = std::max(height, layout.lineAt(index).rect().bottom());
    lines.size = QSizeF(width, std::ceil(height));
    if (!text.isEmpty() && layout.lineCount() > 0) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        lines.lastLine = QRectF(last.x(), last.y(), last.naturalTextWidth(), last.height());
    }
    return lines;
}

int FinderDrawerFileName::heightForWidth(int width) const
{
    return int(lines(m_text, font(), width).size.height());
}

QSize FinderDrawerFileName::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int width = int(std::ceil(metrics.horizontalAdvance(m_text)));
    return {std::max(width, 1), heightForWidth(std::max(width, 1))};
}

QSize FinderDrawerFileName::minimumSizeHint() const
{
    // Wraps down to one character per line: no width of its own holds the layout open.
    return {1, heightForWidth(std::max(width(), 1))};
}

void FinderDrawerFileName::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QuaymarkSystemColors::label().resolve());
    QTextLayout layout(m_text, font());
    layOutFileName(layout, std::max(width(), 1));
    layout.draw(&painter, QPointF(0, 0));
}

void FinderDrawerFileName::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace quaymark
