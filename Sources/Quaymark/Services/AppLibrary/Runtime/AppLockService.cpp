#include "Services/AppLibrary/Runtime/AppLockService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Files/ProcFileProcessRecords.hpp"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quaymark {

namespace {

QString appLockEntryPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

} // namespace

AppLockService::AppLockService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (!m_environment.descendsFrom)
        m_environment.descendsFrom = [records = std::make_shared<platform::ProcFileProcessRecords>()](qint32 pid, qint32 relaunchPid) {
            return platform::descendsFrom(*records, pid, relaunchPid);
        };
    m_lockedBundleIdentifiers = configuration().withConfiguration(
        [](const QuaymarkConfiguration& c) { return c.applicationDrawer.lockedAppBundleIdentifiers; });
}

AppLockService::~AppLockService()
{
    if (s_shared == this)
        s_shared = nullptr;
    if (m_configurationObserver)
        (m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared())
            .removeObserver(m_configurationObserver);
}

QuaymarkConfigurationStore& AppLockService::configuration() const
{
    return m_environment.configuration ? *m_environment.configuration : QuaymarkConfigurationStore::shared();
}

const Clock& AppLockService::clock() const
{
    return m_environment.clock ? *m_environment.clock : SystemClock::shared();
}

void AppLockService::start()
{
    if (m_started)
        return;
    m_started = true;
    readWhetherOwnerCanBeAsked(QPointer<AppLockService>(this));
    if (m_environment.workspace)
        m_launchObserver = connect(m_environment.workspace.get(), &platform::Workspace::applicationLaunched, this,
                                   [this](const platform::RunningApplication& application) { guardLaunch(application); });
    NotificationCenter& notifications = m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared();
    m_configurationObserver = notifications.observe(QuaymarkConfigurationStore::didChangeNotification, this,
                                                    [this](const Notification&) { syncLockedBundleIdentifiers(); });
}

QCoro::Task<void> AppLockService::readWhetherOwnerCanBeAsked(QPointer<AppLockService> service)
{
    std::shared_ptr<platform::LocalAuthentication> authentication = service->m_environment.authentication;
    if (!authentication) {
        service->m_canAskOwner = false;
        co_return;
    }
    QCoro::Task<std::expected<void, QString>> checking = authentication->canEvaluateOwnerAuth();
    const std::expected<void, QString> available = co_await checking;
    if (service)
        service->m_canAskOwner = available.has_value();
}

void AppLockService::syncLockedBundleIdentifiers()
{
    QSet<QString> locked = configuration().withConfiguration(
        [](const QuaymarkConfiguration& c) { return c.applicationDrawer.lockedAppBundleIdentifiers; });
    if (locked == m_lockedBundleIdentifiers)
        return;
    m_lockedBundleIdentifiers = std::move(locked);
    Q_EMIT lockedBundleIdentifiersChanged();
}

void AppLockService::toggle(const QString& bundleIdentifier, const QString& appName)
{
    if (bundleIdentifier.isEmpty())
        return;
    if (m_lockedBundleIdentifiers.contains(bundleIdentifier)) {
        unlock(bundleIdentifier, appName);
        return;
    }
    // A running copy keeps running: the lock applies from the next launch.
    configuration().updateConfiguration([&](QuaymarkConfiguration& c) {
        c.applicationDrawer.lockedAppBundleIdentifiers.insert(bundleIdentifier);
    });
    syncLockedBundleIdentifiers();
}

void AppLockService::unlock(const QString& bundleIdentifier, const QString& appName)
{
    runUnlock(QPointer<AppLockService>(this), bundleIdentifier, appName);
}

QCoro::Task<void> AppLockService::runUnlock(QPointer<AppLockService> service, QString bundleIdentifier, QString appName)
{
    const QString reason = QuaymarkL10n::format(QStringLiteral("appLock.reason.unlock"), QStringLiteral("remove App Lock from \"%@\""),
                                                appName);
    // Named arguments and tasks: GCC 12 mishandles temporaries with destructors in a co_await.
    std::shared_ptr<platform::LocalAuthentication> authentication = service->m_environment.authentication;
    QCoro::Task<Verdict> asking = authenticate(std::move(authentication), reason);
    const Verdict verdict = co_await asking;
    if (!service)
        co_return;
    service->m_canAskOwner = verdict != Verdict::nobodyToAsk;
    if (verdict == Verdict::refused)
        co_return;
    if (verdict == Verdict::nobodyToAsk)
        QuaymarkDiagnostics::info(QStringLiteral("App lock removed without asking: nobody can be asked on this desktop"));
    service->configuration().updateConfiguration([&](QuaymarkConfiguration& c) {
        c.applicationDrawer.lockedAppBundleIdentifiers.remove(bundleIdentifier);
    });
    service->syncLockedBundleIdentifiers();
}

bool AppLockService::isExpired(const Allowance& allowance) const
{
    return clock().monotonic() - allowance.grantedAt > kAllowanceLifetime;
}

void AppLockService::guardLaunch(const platform::RunningApplication& application)
{
    const QString& bundleIdentifier = application.bundleIdentifier;
    if (bundleIdentifier.isEmpty() || !m_lockedBundleIdentifiers.contains(bundleIdentifier))
        return;
    if (auto allowance = m_allowances.find(bundleIdentifier); allowance != m_allowances.end()) {
        if (isExpired(*allowance)) {
            m_allowances.erase(allowance);
        } else if (appLockEntryPath(application.bundlePath) == allowance->bundlePath) {
            if (!allowance->pid && allowance->awaiting.size() < kMaximumHeldLaunches) {
                // Decided once the reopening says which process it started.
                allowance->awaiting.append(application);
                return;
            }
            if (!allowance->pid) {
                stopAndPrompt(application);
                return;
            }
            if (application.pid == *allowance->pid) {
                m_allowances.erase(allowance);
                return;
            }
            checkAncestry(application, allowance->token, *allowance->pid);
            return;
        }
    }
    stopAndPrompt(application);
}

void AppLockService::checkAncestry(const platform::RunningApplication& application, quint64 token, qint32 relaunchPid)
{
    PoolResult::post<bool>(
        this, m_environment.runner,
        [descendsFrom = m_environment.descendsFrom, pid = application.pid, relaunchPid] { return descendsFrom(pid, relaunchPid); },
        [this, application, token](bool descends) {
            const auto allowance = m_allowances.find(application.bundleIdentifier);
            const bool current = allowance != m_allowances.end() && allowance->token == token;
            if (descends && current && !isExpired(*allowance)) {
                m_allowances.erase(allowance);
                return;
            }
            if (current && isExpired(*allowance))
                m_allowances.erase(allowance);
            stopAndPrompt(application);
        });
}

void AppLockService::stopAndPrompt(const platform::RunningApplication& application)
{
    if (m_environment.workspace)
        m_environment.workspace->forceTerminate(application.pid);
    const QString& bundleIdentifier = application.bundleIdentifier;
    if (m_promptingBundleIDs.contains(bundleIdentifier))
        return;
    m_promptingBundleIDs.insert(bundleIdentifier);
    const QString name = application.name.isEmpty() ? bundleIdentifier : application.name;
    const int count = recordOpen(bundleIdentifier);
    const QString reason = QuaymarkL10n::format(QStringLiteral("appLock.reason.open"),
                                                QStringLiteral("unlock \"%@\" that you locked (opened %d times today)"), name, count);
    runPrompt(QPointer<AppLockService>(this), bundleIdentifier, appLockEntryPath(application.bundlePath), reason);
}

QCoro::Task<void> AppLockService::runPrompt(QPointer<AppLockService> service, QString bundleIdentifier, QString bundlePath,
                                            QString reason)
{
    std::shared_ptr<platform::LocalAuthentication> authentication = service->m_environment.authentication;
    QCoro::Task<Verdict> asking = authenticate(std::move(authentication), reason);
    const Verdict verdict = co_await asking;
    if (!service)
        co_return;
    service->m_canAskOwner = verdict != Verdict::nobodyToAsk;
    const bool authenticated = verdict == Verdict::proved;
    service->m_promptingBundleIDs.remove(bundleIdentifier);
    if (!authenticated || bundlePath.isEmpty() || !service->m_environment.workspace)
        co_return;
    const quint64 token = ++service->m_allowanceTokens;
    service->m_allowances.insert(bundleIdentifier, Allowance{token, bundlePath, service->clock().monotonic(), std::nullopt, {}});
    const std::shared_ptr<platform::Workspace> workspace = service->m_environment.workspace;
    QCoro::Task<std::expected<platform::RunningApplication, platform::WorkspaceError>> opening =
        workspace->openApplication(bundlePath, platform::OpenConfiguration{});
    const auto opened = co_await opening;
    if (!service)
        co_return;
    service->relaunchAnswered(bundleIdentifier, token, opened ? std::optional<qint32>(opened->pid) : std::nullopt);
}

void AppLockService::relaunchAnswered(const QString& bundleIdentifier, quint64 token, std::optional<qint32> pid)
{
    const auto allowance = m_allowances.find(bundleIdentifier);
    if (allowance == m_allowances.end() || allowance->token != token)
        return;
    const QList<platform::RunningApplication> awaiting = std::exchange(allowance->awaiting, {});
    if (!pid || *pid <= 0 || isExpired(*allowance))
        m_allowances.erase(allowance);
    else
        allowance->pid = pid;
    // What launched meanwhile is judged against the reopening's process, or guarded without it.
    for (const platform::RunningApplication& application : awaiting)
        guardLaunch(application);
}

QCoro::Task<AppLockService::Verdict> AppLockService::authenticate(std::shared_ptr<platform::LocalAuthentication> authentication,
                                                                  QString reason)
{
    static const QString unavailable = QStringLiteral("App lock authentication unavailable: ");
    if (!authentication) {
        QuaymarkDiagnostics::error(unavailable);
        co_return Verdict::nobodyToAsk;
    }
    QCoro::Task<std::expected<void, QString>> checking = authentication->canEvaluateOwnerAuth();
    const std::expected<void, QString> available = co_await checking;
    if (!available) {
        QuaymarkDiagnostics::error(unavailable + available.error());
        co_return Verdict::nobodyToAsk;
    }
    QCoro::Task<bool> evaluating = authentication->evaluate(reason);
    const bool authenticated = co_await evaluating;
    co_return authenticated ? Verdict::proved : Verdict::refused;
}

QHash<QString, int> AppLockService::decodeOpenCounts(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    if (object.size() > kMaximumOpenCounts * 4)
        return {};
    QHash<QString, int> counts;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const double value = it.value().toDouble(std::nan(""));
        if (!it.value().isDouble() || std::trunc(value) != value || value < 0 || value > double(std::numeric_limits<int>::max()))
            return {};
        counts.insert(it.key(), int(value));
    }
    return counts;
}

std::pair<QHash<QString, int>, int> AppLockService::countedOpen(QHash<QString, int> counts, const QString& day,
                                                                const QString& bundleIdentifier)
{
    const QString key = day + u'|' + bundleIdentifier;
    for (auto it = counts.begin(); it != counts.end();)
        it = it.key().startsWith(day) ? std::next(it) : counts.erase(it);
    if (!counts.contains(key) && counts.size() >= kMaximumOpenCounts) {
        QStringList keys = counts.keys();
        std::sort(keys.begin(), keys.end());
        while (counts.size() >= kMaximumOpenCounts)
            counts.remove(keys.takeFirst());
    }
    const int count = counts.value(key, 0) + 1;
    counts.insert(key, count);
    return {std::move(counts), count};
}

int AppLockService::recordOpen(const QString& bundleIdentifier)
{
    QuaymarkRuntimeStore& store = m_environment.openCounts ? *m_environment.openCounts : QuaymarkRuntimeStore::shared();
    const QString day = clock().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    auto [counts, count] = countedOpen(decodeOpenCounts(store.data(openCountsKey).value_or(QByteArray())), day, bundleIdentifier);
    QJsonObject object;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        object.insert(it.key(), it.value());
    store.setData(QJsonDocument(object).toJson(QJsonDocument::Compact), openCountsKey);
    return count;
}

} // namespace quaymark
