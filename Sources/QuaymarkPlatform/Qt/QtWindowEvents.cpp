#include "Qt/QtWindowEvents.hpp"

#include "Qt/QtScreens.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace quaymark::platform::QtWindowEvents {

namespace {

const Clock* installedClock = nullptr;
std::optional<WindowEvent> lastEvent;
quint64 pointerEventCount = 0;

const Clock& clock()
{
    return installedClock ? *installedClock : SystemClock::shared();
}

class Recorder final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (object->isWindowType())
                ++pointerEventCount;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            // Every event reaches its window before any widget inside it: one record per event.
            if (auto* window = qobject_cast<QWindow*>(object)) {
                ++pointerEventCount;
                const quint32 id = QtScreens::displayID(window->screen());
                note(id ? std::optional<quint32>(id) : std::nullopt);
            }
            break;
        default:
            break;
        }
        return false;
    }
};

QPointer<Recorder> recorder;

} // namespace

void install()
{
    if (recorder || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    recorder = new Recorder(qApp);
    qApp->installEventFilter(recorder);
}

void setClock(const Clock* c)
{
    installedClock = c;
}

Duration now()
{
    return clock().monotonic();
}

std::optional<WindowEvent> last()
{
    return lastEvent;
}

quint64 pointerEvents()
{
    return pointerEventCount;
}

void note(std::optional<quint32> windowDisplay)
{
    lastEvent = WindowEvent{clock().monotonic(), windowDisplay};
}

} // namespace quaymark::platform::QtWindowEvents
