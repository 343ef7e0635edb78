#include "Support/Style/QuaymarkStandardWindowSlot.hpp"

#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace quaymark {

QuaymarkStandardWindowSlot::QuaymarkStandardWindowSlot(QString objectName, std::function<void()> closedElsewhere, QObject* parent)
    : QObject(parent), m_objectName(std::move(objectName)), m_closedElsewhere(std::move(closedElsewhere))
{
}

QuaymarkStandardWindowSlot::~QuaymarkStandardWindowSlot()
{
    delete release();
}

QuaymarkStandardPanel* QuaymarkStandardWindowSlot::fill(QWidget* content, const QSize& size)
{
    if (!m_window) {
        m_window = new QuaymarkStandardPanel(size);
        m_window->setObjectName(m_objectName);
        m_window->setAccessibleName(m_objectName);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_window->installEventFilter(this);
        QuaymarkEveryDesktop::keep(m_window);
    }
    m_window->setFixedSize(size);
    QLayout* layout = m_window->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    layout->addWidget(new QuaymarkPopupSurface(content, m_window));
    return m_window;
}

QuaymarkStandardPanel* QuaymarkStandardWindowSlot::release()
{
    QuaymarkStandardPanel* window = m_window;
    m_window = nullptr;
    if (window)
        window->removeEventFilter(this);
    return window;
}

bool QuaymarkStandardWindowSlot::close()
{
    QuaymarkStandardPanel* window = release();
    if (!window)
        return false;
    window->close();
    window->deleteLater();
    return true;
}

bool QuaymarkStandardWindowSlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        if (QuaymarkStandardPanel* window = release())
            window->deleteLater();
        if (m_closedElsewhere)
            m_closedElsewhere();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
