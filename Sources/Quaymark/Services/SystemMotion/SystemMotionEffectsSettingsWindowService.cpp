#include "Services/SystemMotion/SystemMotionEffectsSettingsWindowService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace quaymark {

namespace {

SystemMotionEffectsSettingsWindowService* g_sharedMotionWindows = nullptr;

} // namespace

SystemMotionEffectsSettingsWindowService::SystemMotionEffectsSettingsWindowService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

SystemMotionEffectsSettingsWindowService::~SystemMotionEffectsSettingsWindowService()
{
    if (g_sharedMotionWindows == this)
        g_sharedMotionWindows = nullptr;
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

SystemMotionEffectsSettingsWindowService* SystemMotionEffectsSettingsWindowService::shared()
{
    return g_sharedMotionWindows;
}

void SystemMotionEffectsSettingsWindowService::installShared(SystemMotionEffectsSettingsWindowService* service)
{
    g_sharedMotionWindows = service;
}

void SystemMotionEffectsSettingsWindowService::open(double panelFontSize)
{
    // The screen is taken before the window takes focus.
    const std::optional<QuaymarkDisplay> display =
        m_environment.interactionDisplay ? m_environment.interactionDisplay() : QuaymarkWindowStyle::interactionScreen();
    if (!m_window) {
        auto* window = new QuaymarkStandardPanel(contentSize);
        window->setObjectName(windowIdentifier);
        window->setWindowTitle(QuaymarkL10n::text(QStringLiteral("motion.window.title"), QStringLiteral("System Motion")));
        window->setMinimumSize(contentSize);
        window->setMaximumSize(contentSize);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        window->installEventFilter(this);
        QuaymarkEveryDesktop::keep(window);
        m_window = window;
    }
    setContent(panelFontSize);
    QuaymarkWindowStyle::bringToFront(m_window, display, true);
}

void SystemMotionEffectsSettingsWindowService::setContent(double panelFontSize)
{
    if (m_background)
        delete m_background.data();
    const QPointer<SystemMotionEffectsSettingsWindowService> service(this);
    QWidget* content = m_environment.makeContent ? m_environment.makeContent(panelFontSize, [service] {
        if (service)
            service->close();
    })
                                                 : nullptr;
    m_content = content;
    m_background = new QuaymarkPopupSurface(content, m_window);
    m_window->layout()->addWidget(m_background);
}

void SystemMotionEffectsSettingsWindowService::close()
{
    const QPointer<QWidget> window = m_window;
    m_window.clear();
    if (!window)
        return;
    window->removeEventFilter(this);
    window->close();
    window->deleteLater();
}

bool SystemMotionEffectsSettingsWindowService::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_window.data()) {
        // Closed another way: forgotten, and the next open makes a new window.
        QWidget* window = m_window.data();
        m_window.clear();
        window->removeEventFilter(this);
        window->deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
