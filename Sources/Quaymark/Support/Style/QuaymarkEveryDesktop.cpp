#include "Support/Style/QuaymarkEveryDesktop.hpp"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quaymark::QuaymarkEveryDesktop {

namespace {

std::shared_ptr<platform::OwnWindowDesktops>& everyDesktopBackend()
{
    static std::shared_ptr<platform::OwnWindowDesktops> backend;
    return backend;
}

// Asks once per mapping: the window manager reads a request for a window it has mapped, which
// an exposed window is.
class EveryDesktopFollower final : public QObject {
public:
    explicit EveryDesktopFollower(QWindow* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("quaymarkEveryDesktop"));
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_asked = false;
        if (event->type() == QEvent::Expose && !m_asked && m_window->isExposed()) {
            if (const auto& backend = everyDesktopBackend())
                m_asked = backend->showOnEveryDesktop(quint64(m_window->winId()));
        }
        return false;
    }

private:
    QWindow* m_window;
    bool m_asked = false;
};

} // namespace

void setBackend(std::shared_ptr<platform::OwnWindowDesktops> backend)
{
    everyDesktopBackend() = std::move(backend);
}

void keep(QWidget* window)
{
    if (!window)
        return;
    (void)window->winId(); // the native window, made now so it can be followed
    QWindow* handle = window->windowHandle();
    if (!handle || handle->findChild<EveryDesktopFollower*>(QStringLiteral("quaymarkEveryDesktop"), Qt::FindDirectChildrenOnly))
        return;
    handle->installEventFilter(new EveryDesktopFollower(handle));
}

} // namespace quaymark::QuaymarkEveryDesktop
