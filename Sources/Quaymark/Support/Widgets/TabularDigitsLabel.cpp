#include "Support/Widgets/TabularDigitsLabel.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

double widestDigit(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

TabularDigitsLabel::TabularDigitsLabel(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabularDigitsLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void TabularDigitsLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QList<double> TabularDigitsLabel::characterOffsets() const
{
    const QFontMetricsF metrics(font());
    const double cell = widestDigit(metrics);
    QList<double> offsets;
    offsets.reserve(m_text.size() + 1);
    double x = 0;
    for (const QChar c : m_text) {
        offsets.append(x);
        x += isDigit(c) ? cell : metrics.horizontalAdvance(c);
    }
    offsets.append(x);
    return offsets;
}

double TabularDigitsLabel::textWidth() const
{
    return characterOffsets().constLast();
}

QSize TabularDigitsLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(textWidth())), int(std::ceil(metrics.height()))};
}

void TabularDigitsLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const double cell = widestDigit(metrics);
    const QList<double> offsets = characterOffsets();
    const double width = offsets.constLast();
    double left = 0;
    if (m_alignment & Qt::AlignRight)
        left = rect().width() - width;
    else if (m_alignment & Qt::AlignHCenter)
        left = (rect().width() - width) / 2;
    const double baseline = (rect().height() - metrics.height()) / 2 + metrics.ascent();
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QChar c = m_text.at(i);
        // A digit sits in the middle of its cell.
        const double inset = isDigit(c) ? (cell - metrics.horizontalAdvance(c)) / 2 : 0;
        painter.drawText(QPointF(left + offsets.at(i) + inset, baseline), QString(c));
    }
}

void TabularDigitsLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    } else if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace quaymark
