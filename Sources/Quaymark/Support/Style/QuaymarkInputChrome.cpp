#include "Support/Style/QuaymarkInputChrome.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quaymark {

QuaymarkInputChrome::QuaymarkInputChrome(QWidget* input, double cornerRadius, QWidget* parent)
    : QWidget(parent), m_input(input), m_cornerRadius(cornerRadius)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(input);
    input->installEventFilter(this);
}

bool QuaymarkInputChrome::isFocused() const
{
    return m_input && m_input->hasFocus();
}

QColor QuaymarkInputChrome::borderColor() const
{
    return isFocused() ? QuaymarkThemeColors::controlAccent().opacity(0.7).resolve()
                       : QuaymarkThemeColors::inputBorder().resolve();
}

double QuaymarkInputChrome::borderWidth() const
{
    return isFocused() ? 1.4 : 1.0;
}

bool QuaymarkInputChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void QuaymarkInputChrome::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QuaymarkThemeColors::menuBackground().resolve());
    p.drawRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    const double width = borderWidth();
    const double inset = width / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(borderColor(), width));
    const double radius = std::max(0.0, m_cornerRadius - inset);
    p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace quaymark
