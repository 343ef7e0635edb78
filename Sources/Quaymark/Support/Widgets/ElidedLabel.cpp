#include "Support/Widgets/ElidedLabel.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace quaymark {

QString singleLineText(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x0085 || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(singleLineText(text), parent)
{
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right(), QLabel::minimumSizeHint().height());
}

QString ElidedLabel::shownText() const
{
    return QFontMetricsF(font()).elidedText(text(), m_elideMode, qMax(0, contentsRect().width()));
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace quaymark
