#include "Views/RunningAppsList/Rows/VerticalListRowMotion.hpp"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace quaymark {

RowMotionLayout::RowMotionLayout(QWidget* parent, std::function<void()> afterPlacing)
    : QVBoxLayout(parent)
    , m_afterPlacing(std::move(afterPlacing))
{
}

void RowMotionLayout::setGeometry(const QRect& rect)
{
    QVBoxLayout::setGeometry(rect);
    if (m_afterPlacing)
        m_afterPlacing();
}

VerticalListRowMotion::VerticalListRowMotion(QVBoxLayout* layout, QObject* parent)
    : QObject(parent)
    , m_layout(layout)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setObjectName(QStringLiteral("verticalListRowMotion"));
    m_animation->setDuration(durationMilliseconds);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Ease-in-out: the cubic curve through (0.42, 0) and (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { place(); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        place();
        m_from.clear();
        if (m_layout)
            m_layout->update();
        Q_EMIT finished();
    });
}

QHash<QWidget*, int> VerticalListRowMotion::seenTops() const
{
    QHash<QWidget*, int> tops;
    if (!m_layout)
        return tops;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* row = m_layout->itemAt(i)->widget(); row && !row->isHidden())
            tops.insert(row, row->y());
    return tops;
}

void VerticalListRowMotion::start(const QHash<QWidget*, int>& from)
{
    m_animation->stop();
    m_from.clear();
    // Only rows still shown: a row that went may be gone already.
    const QHash<QWidget*, int> shown = seenTops();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (const auto seen = from.constFind(it.key()); seen != from.cend())
            m_from.insert(it.key(), *seen);
    m_animation->start();
    place();
}

void VerticalListRowMotion::stop()
{
    const bool wasMoving = hasRowsInMotion();
    m_from.clear();
    m_animation->stop();
    if (wasMoving && m_layout)
        m_layout->update();
}

bool VerticalListRowMotion::hasRowsInMotion() const
{
    return m_animation->state() != QAbstractAnimation::Stopped;
}

void VerticalListRowMotion::place()
{
    if (!m_layout || m_from.isEmpty())
        return;
    // From the motion's time: its value is the last run's until the clock first ticks.
    const double progress = hasRowsInMotion()
        ? m_animation->easingCurve().valueForProgress(double(m_animation->currentTime()) / m_animation->duration())
        : 1.0;
    // The tops the layout gives the rows: one after the other, the spacing between them.
    const QRect area = m_layout->contentsRect();
    int top = area.top();
    bool first = true;
    for (int i = 0; i < m_layout->count(); ++i) {
        QLayoutItem* item = m_layout->itemAt(i);
        QWidget* row = item->widget();
        if (!row || item->isEmpty())
            continue;
        if (!first)
            top += m_layout->spacing();
        first = false;
        const int rest = top;
        top += row->height();
        const auto from = m_from.constFind(row);
        if (from == m_from.cend())
            continue;
        const int y = int(std::lround(*from + (rest - *from) * progress));
        if (row->y() != y)
            row->move(row->x(), y);
    }
}

} // namespace quaymark
