#include "Support/Widgets/ConcealedWidget.hpp"

namespace quaymark {

void ConcealedWidget::conceal(QWidget* widget)
{
    reveal();
    m_widget = widget;
    if (auto* existing = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())) {
        m_effect = existing;
        m_ownsEffect = false;
        m_opacity = existing->opacity();
    } else if (!widget->graphicsEffect()) {
        m_effect = new QGraphicsOpacityEffect(widget);
        m_ownsEffect = true;
        widget->setGraphicsEffect(m_effect);
    }
    if (m_effect)
        m_effect->setOpacity(0);
}

void ConcealedWidget::reveal()
{
    if (m_widget && m_effect && m_widget->graphicsEffect() == m_effect) {
        if (m_ownsEffect)
            m_widget->setGraphicsEffect(nullptr);
        else
            m_effect->setOpacity(m_opacity);
    }
    m_effect = nullptr;
    m_widget = nullptr;
}

} // namespace quaymark
