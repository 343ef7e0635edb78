#include "Support/Panel/PanelPreviewReporter.hpp"

#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace quaymark {

namespace PanelPreviewActivity {

bool isActive(const PanelPreviewWindowFacts& f)
{
    return f.exists && f.visible && !f.minimized && f.applicationActive && (f.key || f.main || f.occlusionVisible);
}

PanelPreviewWindowFacts read(const QWidget* window)
{
    PanelPreviewWindowFacts f;
    if (!window)
        return f;
    f.exists = true;
    f.visible = window->isVisible();
    f.minimized = window->isMinimized() || (window->windowHandle() && window->windowHandle()->windowState() == Qt::WindowMinimized);
    f.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    f.key = window->isActiveWindow();
    f.main = f.key;
    // Qt tells only whether the window is exposed, not how much of it is covered.
    const QWindow* handle = window->windowHandle();
    f.occlusionVisible = handle && handle->isExposed();
    return f;
}

} // namespace PanelPreviewActivity

PanelPreviewReporter::PanelPreviewReporter(QWidget* window, Sink sink, QObject* parent)
    : QObject(parent)
    , m_sink(std::move(sink))
{
    follow(window);
}

PanelPreviewReporter::~PanelPreviewReporter()
{
    removeObservers();
    if (!m_window || !m_window->isVisible())
        reportInactive();
}

void PanelPreviewReporter::follow(QWidget* window)
{
    if (window != m_window) {
        removeObservers();
        m_window = window;
        addObservers();
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        m_awaitsExposure = window && window->isVisible() && !(handle && handle->isExposed());
    }
    // One turn later, as for every change: a window being built and shown is judged once shown.
    later(&PanelPreviewReporter::updatePreviewVisibility);
}

void PanelPreviewReporter::addObservers()
{
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    watchHandle();
    m_applicationState = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                 [this] { later(&PanelPreviewReporter::updatePreviewVisibility); });
}

void PanelPreviewReporter::removeObservers()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = nullptr;
    disconnect(m_applicationState);
}

void PanelPreviewReporter::watchHandle()
{
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool PanelPreviewReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle && event->type() == QEvent::Expose) {
        later(&PanelPreviewReporter::updatePreviewVisibility);
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // The platform window exists once shown; the window system exposes it later.
            watchHandle();
            m_awaitsExposure = !(m_handle && m_handle->isExposed());
            later(&PanelPreviewReporter::updatePreviewVisibility);
            break;
        case QEvent::Hide:
            m_awaitsExposure = false;
            later(&PanelPreviewReporter::updatePreviewVisibility);
            break;
        case QEvent::ActivationChange: // became or stopped being key and main
            later(&PanelPreviewReporter::updatePreviewVisibility);
            break;
        case QEvent::WindowStateChange:
            later(m_window->isMinimized() ? &PanelPreviewReporter::reportInactive
                                          : &PanelPreviewReporter::updatePreviewVisibility);
            break;
        case QEvent::Close:
            later(&PanelPreviewReporter::reportInactive);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PanelPreviewReporter::later(void (PanelPreviewReporter::*step)())
{
    QPointer<PanelPreviewReporter> self(this);
    QMetaObject::invokeMethod(
        this, [self, step] {
            if (self)
                (self.data()->*step)();
        },
        Qt::QueuedConnection);
}

void PanelPreviewReporter::reportInactive()
{
    if (m_sink)
        m_sink(false, std::nullopt);
}

void PanelPreviewReporter::updatePreviewVisibility()
{
    if (!m_sink)
        return;
    if (m_awaitsExposure) {
        // Shown, but not on the screen yet: it is judged when the window system exposes it.
        const QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
        if (m_window && m_window->isVisible() && !m_window->isMinimized() && !(handle && handle->isExposed()))
            return;
        m_awaitsExposure = false;
    }
    const bool active = PanelPreviewActivity::isActive(PanelPreviewActivity::read(m_window));
    m_sink(active, active ? QuaymarkWindowStyle::displayOf(m_window) : std::nullopt);
}

} // namespace quaymark
