#include "Support/Widgets/OwnWindowFrames.hpp"


#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quaymark {

OwnWindowFrames::OwnWindowFrames()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    refresh();
}

QList<QRect> OwnWindowFrames::frames() const
{
    const std::lock_guard held(m_lock);
    return m_frames;
}

bool OwnWindowFrames::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        break;
    default:
        return false;
    }
    if (m_queued || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
        return false;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        refresh();
    });
    return false;
}

QRect OwnWindowFrames::outline(const QWidget& window)
{
    return window.frameGeometry().united(window.geometry());
}

void OwnWindowFrames::refresh()
{
    QList<QRect> frames;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->property(paintsNothingProperty).toBool())
            frames.append(outline(*window));
    const std::lock_guard held(m_lock);
    m_frames = std::move(frames);
}

} // namespace quaymark
