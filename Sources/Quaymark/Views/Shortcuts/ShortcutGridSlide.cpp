#include "Views/Shortcuts/ShortcutGridSlide.hpp"

#include "Views/Shortcuts/ShortcutButton.hpp"

#include <QVariantAnimation>

namespace quaymark {

ShortcutGridSlide::ShortcutGridSlide(std::function<ShortcutButton*(const QUuid&)> button, QObject* parent)
    : QObject(parent)
    , m_button(std::move(button))
{
}

void ShortcutGridSlide::start(Paths paths, int side)
{
    stop();
    m_paths = std::move(paths);
    m_side = side;
    if (m_paths.isEmpty())
        return;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(kMilliseconds);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { step(value.toDouble()); });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            step(1);
            m_paths.clear();
        });
    }
    m_animation->start();
}

void ShortcutGridSlide::stop()
{
    if (m_animation)
        m_animation->stop();
    m_paths.clear();
}

bool ShortcutGridSlide::isRunning() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running && !m_paths.isEmpty();
}

void ShortcutGridSlide::step(double progress)
{
    for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it)
        if (ShortcutButton* button = m_button ? m_button(it.key()) : nullptr) {
            const QPointF from(it->first);
            const QPointF to(it->second);
            button->setCell(QRect((from + (to - from) * progress).toPoint(), QSize(m_side, m_side)));
        }
}

} // namespace quaymark
