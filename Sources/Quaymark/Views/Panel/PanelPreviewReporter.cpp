#include "Views/Panel/PanelPreviewReporter.hpp"

#include "Services/Panel/PanelController.hpp"
#include "Support/QuaymarkScreens.hpp"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace quaymark {

namespace PanelPreviewActivity {

bool isActive(const PanelPreviewWindowFacts& f)
{
    return f.exists && f.visible && !f.minimized && f.applicationActive && (f.key || f.main || f.occlusionVisible);
}

} // namespace PanelPreviewActivity

namespace {

QHash<QString, int>& previewReporterCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

PanelPreviewReporter::Sink& previewReporterSink()
{
    static PanelPreviewReporter::Sink sink;
    return sink;
}

std::function<PanelPreviewWindowFacts(const QWidget*)>& previewReporterFactsReader()
{
    static std::function<PanelPreviewWindowFacts(const QWidget*)> reader;
    return reader;
}

PanelPreviewWindowFacts readPreviewWindowFacts(const QWidget* window)
{
    PanelPreviewWindowFacts f;
    if (!window)
        return f;
    f.exists = true;
    f.visible = window->isVisible();
    f.minimized = window->isMinimized();
    f.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    f.key = window->isActiveWindow();
    f.main = f.key;
    // Qt tells only whether the window is exposed, not how much of it is covered.
    const QWindow* handle = window->windowHandle();
    f.occlusionVisible = handle && handle->isExposed();
    return f;
}

std::optional<platform::Display> previewReporterDisplay(QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    const quint32 id = QuaymarkScreens::displayID(screen);
    for (const auto& display : QuaymarkScreens::displays()) {
        if (display.id == id)
            return display;
    }
    return std::nullopt;
}

} // namespace

PanelPreviewReporter::PanelPreviewReporter(QString previewID, QWidget* parent) : QWidget(parent), m_previewID(std::move(previewID))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    ++previewReporterCounts()[m_previewID];
    refreshWindow();
}

PanelPreviewReporter::~PanelPreviewReporter()
{
    removeObservers();
    const QString id = m_previewID;
    if (--previewReporterCounts()[id] <= 0)
        previewReporterCounts().remove(id);
    const QWidget* window = m_trackedWindow;
    if (!window || !window->isVisible()) {
        report(false, id, nullptr);
        return;
    }
    // The window stays: a successor for the identifier (made in the same turn, as when the
    // window's content is rebuilt) takes over; without one the preview ends.
    QMetaObject::invokeMethod(
        qApp, [id] {
            if (liveReporters(id) == 0)
                report(false, id, nullptr);
        },
        Qt::QueuedConnection);
}

void PanelPreviewReporter::setSink(Sink sink)
{
    previewReporterSink() = std::move(sink);
}

void PanelPreviewReporter::setFactsReader(std::function<PanelPreviewWindowFacts(const QWidget*)> reader)
{
    previewReporterFactsReader() = std::move(reader);
}

int PanelPreviewReporter::liveReporters(const QString& previewID)
{
    return previewReporterCounts().value(previewID);
}

void PanelPreviewReporter::report(bool active, const QString& previewID, QScreen* screen)
{
    if (const Sink& sink = previewReporterSink()) {
        sink(active, previewID, active ? screen : nullptr);
        return;
    }
    if (PanelController* panel = PanelController::shared())
        panel->setPreviewWindowActive(active, previewID, active ? previewReporterDisplay(screen) : std::nullopt);
}

void PanelPreviewReporter::updatePreviewID(const QString& previewID)
{
    if (previewID != m_previewID) {
        if (--previewReporterCounts()[m_previewID] <= 0)
            previewReporterCounts().remove(m_previewID);
        m_previewID = previewID;
        ++previewReporterCounts()[m_previewID];
    }
    refreshWindow();
}

PanelPreviewWindowFacts PanelPreviewReporter::facts() const
{
    const auto& reader = previewReporterFactsReader();
    return reader ? reader(m_trackedWindow) : readPreviewWindowFacts(m_trackedWindow);
}

bool PanelPreviewReporter::event(QEvent* event)
{
    // Moved into another window (or out of one).
    if (event->type() == QEvent::ParentChange)
        refreshWindow();
    return QWidget::event(event);
}

void PanelPreviewReporter::refreshWindow()
{
    QWidget* current = parentWidget() ? window() : nullptr;
    if (current == m_trackedWindow && (current == nullptr || m_observingWindow)) {
        updatePreviewVisibility();
        return;
    }
    removeObservers();
    m_trackedWindow = current;
    addObservers();
    updatePreviewVisibility();
}

void PanelPreviewReporter::addObservers()
{
    if (!m_trackedWindow)
        return;
    m_trackedWindow->installEventFilter(this);
    m_observingWindow = true;
    m_observers.append(connect(qApp, &QGuiApplication::applicationStateChanged, this,
                               [this] { later(&PanelPreviewReporter::updatePreviewVisibility); }));
}

void PanelPreviewReporter::removeObservers()
{
    if (m_trackedWindow && m_observingWindow)
        m_trackedWindow->removeEventFilter(this);
    m_observingWindow = false;
    for (const auto& observer : m_observers)
        disconnect(observer);
    m_observers.clear();
}

bool PanelPreviewReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_trackedWindow) {
        switch (event->type()) {
        case QEvent::ActivationChange: // became or stopped being key and main
        case QEvent::Show:
        case QEvent::Hide:
            later(&PanelPreviewReporter::updatePreviewVisibility);
            break;
        case QEvent::WindowStateChange:
            later(m_trackedWindow->isMinimized() ? &PanelPreviewReporter::reportInactive
                                                 : &PanelPreviewReporter::updatePreviewVisibility);
            break;
        case QEvent::Close:
            later(&PanelPreviewReporter::reportInactive);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PanelPreviewReporter::later(void (PanelPreviewReporter::*step)())
{
    QPointer<PanelPreviewReporter> self(this);
    QMetaObject::invokeMethod(
        qApp, [self, step] {
            if (self)
                (self.data()->*step)();
        },
        Qt::QueuedConnection);
}

void PanelPreviewReporter::reportInactive()
{
    report(false, m_previewID, nullptr);
}

void PanelPreviewReporter::updatePreviewVisibility()
{
    const bool active = PanelPreviewActivity::isActive(facts());
    report(active, m_previewID, active && m_trackedWindow ? m_trackedWindow->screen() : nullptr);
}

} // namespace quaymark
