#include "Services/QuickSwitches/ScreenAwakeService.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

namespace {
QPointer<ScreenAwakeService> sharedScreenAwakeService;
}

ScreenAwakeService::ScreenAwakeService(PowerAssertionSession session, NotificationCenter* notifications, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_notifications(notifications ? notifications : &NotificationCenter::shared())
{
}

ScreenAwakeService::~ScreenAwakeService()
{
    QObject::disconnect(m_terminationObserver);
    m_session.stop();
}

ScreenAwakeService* ScreenAwakeService::shared()
{
    return sharedScreenAwakeService.data();
}

void ScreenAwakeService::installShared(ScreenAwakeService* service)
{
    sharedScreenAwakeService = service;
}

QCoro::Task<std::expected<void, ScreenAwakeError>> ScreenAwakeService::setEnabled(bool enabled)
{
    if (!enabled) {
        disable();
        co_return std::expected<void, ScreenAwakeError>{};
    }
    m_wantsEnabled = true;
    QPointer<ScreenAwakeService> self(this);
    auto started = co_await m_session.start(assertionReason);
    if (!self)
        co_return started;
    if (!started) {
        m_wantsEnabled = false;
        co_return started;
    }
    // Turned off while the system answered: the off already posted.
    if (!m_wantsEnabled)
        co_return started;
    if (!m_terminationObserver) {
        if (auto* application = QCoreApplication::instance())
            m_terminationObserver = connect(application, &QCoreApplication::aboutToQuit, this, &ScreenAwakeService::applicationWillTerminate);
    }
    post();
    co_return started;
}

void ScreenAwakeService::applicationWillTerminate()
{
    if (m_session.holdsAny() || m_session.isStarting() || m_terminationObserver)
        disable();
}

void ScreenAwakeService::disable()
{
    m_wantsEnabled = false;
    m_session.stop();
    if (m_terminationObserver) {
        QObject::disconnect(m_terminationObserver);
        m_terminationObserver = {};
    }
    post();
}

void ScreenAwakeService::post()
{
    m_notifications->post(veroVavoroExternalStateDidChange);
}

} // namespace quaymark
