#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <QPointer>

namespace quaymark {

namespace {
QPointer<KeyboardScreenCleanModeService> sharedCleanModeService;
}

KeyboardScreenCleanModeService::KeyboardScreenCleanModeService(Dependencies dependencies, NotificationCenter* notifications, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_notifications(notifications ? notifications : &NotificationCenter::shared())
{
}

KeyboardScreenCleanModeService::~KeyboardScreenCleanModeService()
{
    if (const SessionPointer session = std::exchange(m_session, nullptr))
        session->tearDown(false);
}

KeyboardScreenCleanModeService* KeyboardScreenCleanModeService::shared()
{
    return sharedCleanModeService.data();
}

void KeyboardScreenCleanModeService::installShared(KeyboardScreenCleanModeService* service)
{
    sharedCleanModeService = service;
}

QCoro::Task<std::expected<void, ScreenAwakeError>> KeyboardScreenCleanModeService::startIfPossible()
{
    using Result = std::expected<void, ScreenAwakeError>;
    // Active, or a start still waiting on the system: nothing more.
    if (isEnabled() || m_isStarting)
        co_return Result{};
    QPointer<KeyboardScreenCleanModeService> self(this);
    m_isStarting = true;
    const bool confirmed = m_dependencies.confirmStart && co_await m_dependencies.confirmStart();
    if (!self)
        co_return Result{};
    m_isStarting = false;
    if (!confirmed) {
        post();
        co_return Result{};
    }
    if (!m_dependencies.isAccessibilityTrusted || !m_dependencies.isAccessibilityTrusted()) {
        if (m_dependencies.requestAccessibility)
            (void)m_dependencies.requestAccessibility();
        post();
        co_return Result{};
    }
    // The session ended by itself (exit button, sleep, quit...): forgotten, and the switches told.
    auto weakMade = std::make_shared<std::weak_ptr<KeyboardScreenCleanModeSessionManaging>>();
    SessionPointer session = m_dependencies.makeSession([self, weakMade] {
        if (!self)
            return;
        const SessionPointer ended = weakMade->lock();
        if (ended && self->m_session == ended)
            self->m_session.reset();
        self->post();
    });
    if (!session) {
        post();
        co_return Result{};
    }
    *weakMade = session;
    m_session = session;
    m_isStarting = true;
    const Result started = co_await session->start();
    if (!self)
        co_return started;
    m_isStarting = false;
    if (!started) {
        if (m_session == session)
            m_session.reset();
        post();
        co_return started;
    }
    // Turned off (or ended) while it started: nothing is left to keep.
    if (m_session == session && !session->isActive())
        m_session.reset();
    post();
    co_return started;
}

void KeyboardScreenCleanModeService::turnOff()
{
    if (const SessionPointer session = m_session) {
        session->tearDown(true);
        // A session that ended before it was active does not call its handler.
        if (m_session == session && !session->isActive()) {
            m_session.reset();
            post();
        }
        return;
    }
    post();
}

QCoro::Task<std::expected<void, ScreenAwakeError>> KeyboardScreenCleanModeService::setEnabled(bool enabled)
{
    if (enabled)
        co_return co_await startIfPossible();
    turnOff();
    co_return std::expected<void, ScreenAwakeError>{};
}

void KeyboardScreenCleanModeService::post()
{
    m_notifications->post(veroVavoroExternalStateDidChange);
}

} // namespace quaymark
