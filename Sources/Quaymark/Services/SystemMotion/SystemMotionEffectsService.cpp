#include "Services/SystemMotion/SystemMotionEffectsService.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Services/SystemMotion/MotionDefaultsController.hpp"

#include <QMetaObject>

namespace quaymark {

namespace {

SystemMotionEffectsService* g_sharedMotionService = nullptr;

} // namespace

// Holds the service's turn for one operation; the next queued one starts when it goes.
class SystemMotionEffectsService::Turn {
public:
    explicit Turn(SystemMotionEffectsService* service) : m_service(service) {}
    ~Turn() { m_service->finishTurn(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    SystemMotionEffectsService* m_service;
};

bool SystemMotionEffectsService::TurnAwaiter::await_ready() const noexcept
{
    if (service->m_turnTaken)
        return false;
    service->m_turnTaken = true;
    return true;
}

void SystemMotionEffectsService::TurnAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    service->m_waiting.push_back(handle);
}

void SystemMotionEffectsService::finishTurn()
{
    --m_pending;
    if (m_waiting.empty()) {
        m_turnTaken = false;
        return;
    }
    // The turn passes straight to the next caller, on a later turn of the event loop.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

SystemMotionEffectsService::SystemMotionEffectsService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
}

SystemMotionEffectsService::~SystemMotionEffectsService()
{
    if (g_sharedMotionService == this)
        g_sharedMotionService = nullptr;
}

SystemMotionEffectsService* SystemMotionEffectsService::shared()
{
    return g_sharedMotionService;
}

void SystemMotionEffectsService::installShared(SystemMotionEffectsService* service)
{
    g_sharedMotionService = service;
}

bool SystemMotionEffectsService::isEnabled() const
{
    return m_environment.runtime && m_environment.runtime->value<bool>(activeKey, false);
}

QSet<QString> SystemMotionEffectsService::selectedOptionIDs() const
{
    const QSet<QString> stored = m_environment.configuration
                                     ? m_environment.configuration->withConfiguration(
                                           [](const QuaymarkConfiguration& configuration) { return configuration.motionOptionIDs; })
                                     : QSet<QString>();
    return SystemMotionDefaultSettings::selection(stored);
}

QList<MotionDefaultSetting> SystemMotionEffectsService::selectedSettings() const
{
    if (m_environment.desktopOnly)
        return m_environment.withDesktopAnimations ? QList<MotionDefaultSetting>{SystemMotionDefaultSettings::desktopAnimationsSetting()}
                                                   : QList<MotionDefaultSetting>{};
    return SystemMotionDefaultSettings::settings(selectedOptionIDs(), m_environment.withDesktopAnimations);
}

std::optional<MotionDefaultsBackup> SystemMotionEffectsService::loadBackup() const
{
    if (!m_environment.runtime)
        return std::nullopt;
    const std::optional<QByteArray> data = m_environment.runtime->data(backupKey);
    if (!data || data->isEmpty())
        return std::nullopt;
    return MotionDefaultsBackup::decode(*data);
}

void SystemMotionEffectsService::saveBackup(const MotionDefaultsBackup& backup)
{
    if (m_environment.runtime)
        m_environment.runtime->setData(backup.encoded(), backupKey);
}

void SystemMotionEffectsService::removeBackup()
{
    if (m_environment.runtime)
        m_environment.runtime->removeValue(backupKey);
}

void SystemMotionEffectsService::setActive(bool active)
{
    if (m_environment.runtime)
        m_environment.runtime->set<bool>(active, activeKey);
}

void SystemMotionEffectsService::postChange()
{
    if (m_environment.notifications)
        m_environment.notifications->post(externalStateDidChangeNotification);
}

QCoro::Task<MotionDefaultsResult> SystemMotionEffectsService::setEnabled(bool enabled)
{
    ++m_pending;
    co_await nextTurn();
    const Turn turn(this);
    const std::shared_ptr<MotionDefaultsRunning> runner = m_environment.runner;
    if (!runner)
        co_return std::unexpected(MotionDefaultsError{});
    const MotionDefaultsController controller(*runner, selectedSettings());

    if (!enabled) {
        if (const std::optional<MotionDefaultsBackup> stored = loadBackup()) {
            const MotionDefaultsResult restored = co_await controller.restore(*stored, true);
            if (!restored)
                co_return restored; // still on: turning off can be tried again
        }
        removeBackup();
        setActive(false);
        postChange();
        co_return MotionDefaultsResult();
    }

    if (!isEnabled())
        saveBackup(co_await controller.makeBackup());
    const MotionDefaultsResult applied = co_await controller.apply();
    if (applied) {
        setActive(true);
        postChange();
        co_return applied;
    }
    // The state follows what the system holds after putting the earlier values back.
    if (const std::optional<MotionDefaultsBackup> stored = loadBackup()) {
        const MotionDefaultsResult restored = co_await controller.restore(*stored, true);
        if (restored) {
            removeBackup();
            setActive(false);
        } else {
            setActive(true);
        }
    }
    postChange();
    co_return applied;
}

QCoro::Task<MotionDefaultsResult> SystemMotionEffectsService::setSelectedOptionIDs(QSet<QString> ids)
{
    ++m_pending;
    co_await nextTurn();
    const Turn turn(this);
    if (m_environment.configuration)
        m_environment.configuration->updateConfiguration([choice = SystemMotionDefaultSettings::storedChoice(ids)](QuaymarkConfiguration& configuration) {
            configuration.motionOptionIDs = choice;
        });
    const std::shared_ptr<MotionDefaultsRunning> runner = m_environment.runner;
    if (!isEnabled() || !runner) {
        postChange();
        co_return MotionDefaultsResult();
    }
    if (const std::optional<MotionDefaultsBackup> stored = loadBackup()) {
        const MotionDefaultsResult restored = co_await MotionDefaultsController(*runner, {}).restore(*stored, false);
        if (!restored)
            co_return restored;
    }
    const MotionDefaultsController controller(*runner, selectedSettings());
    const MotionDefaultsBackup backup = co_await controller.makeBackup();
    saveBackup(backup);
    const MotionDefaultsResult applied = co_await controller.apply();
    if (!applied) {
        // Every preference holds its earlier value again when this restore succeeds: off then.
        const MotionDefaultsResult restored = co_await controller.restore(backup, true);
        if (restored) {
            removeBackup();
            setActive(false);
        }
    }
    postChange();
    co_return applied;
}

} // namespace quaymark
