#pragma once

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

namespace quaymark {

// Keeps one child widget laid out but undrawn while an overlay stands in for it. A child has no
// alpha of its own: an opacity effect of 0 does it. An opacity effect the widget has already gets
// its value back afterwards; one made here is removed again.
class ConcealedWidget {
public:
    ConcealedWidget() = default;
    ConcealedWidget(const ConcealedWidget&) = delete;
    ConcealedWidget& operator=(const ConcealedWidget&) = delete;
    ~ConcealedWidget() { reveal(); }

    // Reveals the widget concealed before, then conceals this one.
    void conceal(QWidget* widget);
    void reveal();
    QWidget* widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
    QPointer<QGraphicsOpacityEffect> m_effect;
    bool m_ownsEffect = false;
    double m_opacity = 1;
};

} // namespace quaymark
