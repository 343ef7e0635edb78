#include "Services/AppLibrary/ApplicationSearchAliasEditorWindowService.hpp"

#include "Services/AppLibrary/ApplicationSearchAliasEditorPlacement.hpp"
#include "Support/AppLibrary/ApplicationSearchAliasEditorWindow.hpp"
#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace quaymark {

namespace {

ApplicationSearchAliasEditorWindowService* g_sharedAliasEditorService = nullptr;

} // namespace

ApplicationSearchAliasEditorWindowService::ApplicationSearchAliasEditorWindowService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

ApplicationSearchAliasEditorWindowService::~ApplicationSearchAliasEditorWindowService()
{
    if (g_sharedAliasEditorService == this)
        g_sharedAliasEditorService = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
        setEditorActive(false);
    }
}

ApplicationSearchAliasEditorWindowService* ApplicationSearchAliasEditorWindowService::shared()
{
    return g_sharedAliasEditorService;
}

void ApplicationSearchAliasEditorWindowService::setShared(ApplicationSearchAliasEditorWindowService* service)
{
    g_sharedAliasEditorService = service;
}

QWidget* ApplicationSearchAliasEditorWindowService::window() const
{
    return m_window;
}

void ApplicationSearchAliasEditorWindowService::open(const QString& appName, const QString& currentAlias,
                                                     const QRectF& drawerFrame, std::function<void(const QString&)> onSave)
{
    if (m_environment.activate)
        m_environment.activate();
    setEditorActive(true);

    const QPointer<ApplicationSearchAliasEditorWindowService> service(this);
    auto* content = new ApplicationSearchAliasEditorWindow(
        appName, currentAlias,
        [service] {
            if (service)
                service->close();
        },
        [service, onSave = std::move(onSave)](const QString& text) {
            if (onSave)
                onSave(text);
            if (service)
                service->close();
        });

    if (!m_window) {
        m_window = new QuaymarkStandardPanel(kContentSize);
        m_window->setObjectName(QStringLiteral("ApplicationSearchAliasEditorPanel"));
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_window->installEventFilter(this);
        QuaymarkEveryDesktop::keep(m_window);
    }
    // The earlier content goes, and its onSave with it, uncalled.
    auto* layout = static_cast<QVBoxLayout*>(m_window->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_content = content;
    layout->addWidget(new QuaymarkStandardWindowBackground(content, m_window));
    place(drawerFrame);
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    content->setFocus(Qt::OtherFocusReason);
}

QRectF ApplicationSearchAliasEditorWindowService::visibleFrame(const QRectF& drawerFrame) const
{
    const QList<QuaymarkDisplay> displays = m_environment.displays ? m_environment.displays() : QuaymarkScreens::displays();
    if (!drawerFrame.isEmpty())
        for (const QuaymarkDisplay& display : displays)
            if (display.frame.intersects(drawerFrame))
                return display.visibleFrame;
    if (m_window)
        if (const std::optional<QuaymarkDisplay> own = QuaymarkWindowStyle::displayOf(m_window))
            return own->visibleFrame;
    for (const QuaymarkDisplay& display : displays)
        if (display.isPrimary)
            return display.visibleFrame;
    return displays.isEmpty() ? kFallbackVisibleFrame : displays.constFirst().visibleFrame;
}

void ApplicationSearchAliasEditorWindowService::place(const QRectF& drawerFrame)
{
    const QRectF frame = ApplicationSearchAliasEditorPlacement::frame(QSizeF(kContentSize), drawerFrame, visibleFrame(drawerFrame));
    if (QScreen* screen = QuaymarkWindowStyle::qtScreen(QuaymarkWindowStyle::screenContaining(frame)))
        m_window->setScreen(screen);
    m_window->setGeometry(QuaymarkScreens::toTopLeft(frame).toRect());
}

void ApplicationSearchAliasEditorWindowService::close()
{
    if (QuaymarkStandardPanel* window = m_window) {
        window->removeEventFilter(this);
        m_window = nullptr;
        m_content = nullptr;
        window->close();
        window->deleteLater();
    }
    setEditorActive(false);
}

void ApplicationSearchAliasEditorWindowService::windowWillClose()
{
    QuaymarkStandardPanel* window = m_window;
    m_window = nullptr;
    m_content = nullptr;
    if (window) {
        window->removeEventFilter(this);
        window->deleteLater();
    }
    setEditorActive(false);
}

bool ApplicationSearchAliasEditorWindowService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void ApplicationSearchAliasEditorWindowService::setEditorActive(bool active)
{
    if (m_environment.setSearchAliasEditorActive)
        m_environment.setSearchAliasEditorActive(active);
}

} // namespace quaymark
