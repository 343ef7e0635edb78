#include "Views/RunningAppsList/Drag/DragGripIcon.hpp"

#include <QPainter>

#include <cmath>

namespace quaymark {

namespace {
double gripDot(double height)
{
    return 0.22 * height;
}
double gripGap(double height)
{
    return (height - 3 * gripDot(height)) / 2;
}
} // namespace

DragGripIcon::DragGripIcon(double height, QWidget* parent)
    : QWidget(parent)
    , m_height(height)
{
    setObjectName(QStringLiteral("dragGripIcon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    setFixedSize(sizeHint());
}

QSizeF DragGripIcon::size(double height)
{
    return QSizeF(2 * gripDot(height) + 1.4 * gripGap(height), height);
}

QList<QRectF> DragGripIcon::dots(double height)
{
    const double d = gripDot(height);
    const double gap = gripGap(height);
    QList<QRectF> result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            result.append(QRectF(column * (d + 1.4 * gap), row * (d + gap), d, d));
    return result;
}

QSize DragGripIcon::sizeHint() const
{
    const QSizeF s = size(m_height);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void DragGripIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(foregroundRole()));
    const QSizeF s = size(m_height);
    painter.translate((width() - s.width()) / 2, (height() - s.height()) / 2);
    for (const QRectF& dot : dots(m_height))
        painter.drawEllipse(dot);
}

} // namespace quaymark
