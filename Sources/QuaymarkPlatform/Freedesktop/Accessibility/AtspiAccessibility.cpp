// The AT-SPI backend: the accessibility bus, its applications and the bounded calls.

#include "Freedesktop/Accessibility/AtspiAccessibilityDetail.hpp"

namespace quaymark::platform {

using namespace atspi_detail;

AtspiAccessibility::AtspiAccessibility(QDBusConnection sessionBus, Options options)
    : m_sessionBus(std::move(sessionBus)),
      m_options(options),
      m_hub(std::make_shared<ObserverHub>()),
      m_defaultTimeout(options.callTimeout),
      m_commands(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.atspiCommands")))
{
    static std::atomic<int> serial{0};
    m_connectionName = QStringLiteral("quaymark-atspi-%1").arg(++serial);
}

AtspiAccessibility::~AtspiAccessibility()
{
    // Presses still queued run (each bounded by its time-out) before the bus goes.
    m_commands.reset();
    disconnectBus();
}

bool AtspiAccessibility::isOwn(const AccessibilityElement& element)
{
    return (element.token & kAtspiElementMark) != 0 && (element.token >> 63) == 0;
}

void AtspiAccessibility::start()
{
    if (!m_sessionBus.isConnected())
        return;
    m_sessionBus.connect(kAtspiBusService, kAtspiBusPath, kAtspiProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(onStatusChanged(QDBusMessage)));
    const int timeout = int(m_options.startTimeout.count());
    auto address = QDBusMessage::createMethodCall(kAtspiBusService, kAtspiBusPath, kAtspiBusService, QStringLiteral("GetAddress"));
    atspiWhenAnswered(this, m_sessionBus.asyncCall(address, timeout), [this](const QDBusMessage& reply) { onAddressAnswer(reply); });
    auto enabled = QDBusMessage::createMethodCall(kAtspiBusService, kAtspiBusPath, kAtspiProperties, QStringLiteral("Get"));
    enabled.setArguments({kAtspiStatus, QStringLiteral("IsEnabled")});
    atspiWhenAnswered(this, m_sessionBus.asyncCall(enabled, timeout), [this](const QDBusMessage& reply) { onEnabledAnswer(reply); });
}

void AtspiAccessibility::onAddressAnswer(const QDBusMessage& reply)
{
    const auto value = atspiFirstArgument(reply);
    const auto address = value ? AtspiAnswers::text(*value) : std::nullopt;
    if (!address || address->isEmpty() || address->size() > 4096)
        return;
    m_address = *address;
    if (m_enabled.load())
        connectTo(m_address);
}

void AtspiAccessibility::onEnabledAnswer(const QDBusMessage& reply)
{
    const auto value = atspiFirstArgument(reply);
    const auto enabled = value ? AtspiAnswers::boolean(*value) : std::nullopt;
    m_enabled = enabled.value_or(false);
    if (m_enabled.load() && !m_address.isEmpty())
        connectTo(m_address);
}

void AtspiAccessibility::onStatusChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.front().toString() != kAtspiStatus)
        return;
    const auto changed = AtspiAnswers::read(arguments.at(1));
    if (!changed || changed->kind != AtspiWireValue::Kind::Map)
        return;
    for (qsizetype i = 0; i + 1 < changed->items.size(); i += 2) {
        if (AtspiAnswers::text(changed->items[i]) != QStringLiteral("IsEnabled"))
            continue;
        const auto enabled = AtspiAnswers::boolean(changed->items[i + 1]);
        if (!enabled)
            continue;
        m_enabled = *enabled;
        if (*enabled && !m_address.isEmpty())
            connectTo(m_address);
        else if (!*enabled)
            disconnectBus();
    }
}

void AtspiAccessibility::connectTo(const QString& address)
{
    if (m_connecting || isConnected())
        return;
    m_connecting = true;
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    const QString name = m_connectionName;
    // Connecting waits for the bus's greeting: never on the main thread.
    SerialQueue::runConcurrently([promise, address, name] {
        promise->addResult(QDBusConnection::connectToBus(address, name).isConnected());
        promise->finish();
    });
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, name] {
        watcher->deleteLater();
        m_connecting = false;
        const bool up = watcher->future().resultCount() > 0 && watcher->future().result();
        if (!up || !m_enabled.load()) {
            QDBusConnection::disconnectFromBus(name);
            return;
        }
        QDBusConnection bus(name);
        {
            QMutexLocker lock(&m_mutex);
            m_connection = bus;
        }
        for (const AtspiEventMatch& match : kAtspiEventMatches) {
            if (match.details.isEmpty())
                bus.connect(QString(), QString(), match.interface, match.member, this, SLOT(onEvent(QDBusMessage)));
            for (const QString& detail : match.details)
                bus.connect(QString(), QString(), match.interface, match.member, QStringList{detail}, QString(), this,
                            SLOT(onEvent(QDBusMessage)));
        }
        bus.connect(kAtspiDBus, kAtspiDBusPath, kAtspiDBus, QStringLiteral("NameOwnerChanged"), this,
                    SLOT(onNameOwnerChanged(QString,QString,QString)));
        m_eventsRegistered = false;
        {
            QMutexLocker lock(&m_hub->mutex);
            if (!m_hub->observers.isEmpty())
                QMetaObject::invokeMethod(this, [this] { registerEvents(); }, Qt::QueuedConnection);
        }
        refreshApplications();
        Q_EMIT connectionChanged();
    });
    watcher->setFuture(future);
}

void AtspiAccessibility::disconnectBus()
{
    bool was = false;
    {
        QMutexLocker lock(&m_mutex);
        was = m_connection.isConnected();
        m_connection = QDBusConnection(QString());
        m_busByPid.clear();
        m_pidByBus.clear();
        m_unresponsive.clear();
        m_silencesByBus.clear();
        m_timeouts.clear();
        // The handles named objects of the old connection's applications.
        m_entries.clear();
        m_tokens.clear();
        m_order.clear();
        m_answers.clear();
        m_answerOrder.clear();
        m_prefetched.clear();
    }
    m_eventsRegistered = false;
    ++m_refreshGeneration;
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (was)
        Q_EMIT connectionChanged();
}

bool AtspiAccessibility::isConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connection.isConnected();
}

QDBusConnection AtspiAccessibility::connection() const
{
    QMutexLocker lock(&m_mutex);
    return m_connection;
}

bool AtspiAccessibility::knowsApplication(qint32 pid) const
{
    QMutexLocker lock(&m_mutex);
    return m_busByPid.contains(pid);
}

std::optional<QString> AtspiAccessibility::busOf(qint32 pid) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_busByPid.constFind(pid);
    if (it == m_busByPid.cend())
        return std::nullopt;
    return *it;
}

std::optional<quint64> AtspiAccessibility::applicationSilences(qint32 pid) const
{
    QMutexLocker lock(&m_mutex);
    const auto bus = m_busByPid.constFind(pid);
    if (bus == m_busByPid.cend())
        return 0;
    if (m_unresponsive.contains(*bus))
        return std::nullopt;
    return m_silencesByBus.value(*bus, 0);
}

bool AtspiAccessibility::listsNoTree(qint32 pid) const
{
    return !knowsApplication(pid);
}

bool AtspiAccessibility::isUnresponsive(const QString& bus) const
{
    QMutexLocker lock(&m_mutex);
    return m_unresponsive.contains(bus);
}

qint32 AtspiAccessibility::pidOf(const QString& bus) const
{
    QMutexLocker lock(&m_mutex);
    return m_pidByBus.value(bus, 0);
}

void AtspiAccessibility::scheduleApplicationRefresh() const
{
    auto* self = const_cast<AtspiAccessibility*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            if (self->m_refreshScheduled)
                return;
            self->m_refreshScheduled = true;
            // Bursts of registrations (an application's windows) make one walk.
            QTimer::singleShot(100, self, [self] {
                self->m_refreshScheduled = false;
                self->refreshApplications();
            });
        },
        Qt::QueuedConnection);
}

void AtspiAccessibility::refreshApplications()
{
    const QDBusConnection bus = connection();
    if (!bus.isConnected())
        return;
    const int generation = ++m_refreshGeneration;
    const int timeout = int(m_options.startTimeout.count());
    auto list = QDBusMessage::createMethodCall(kAtspiRegistry, kAtspiRootPath, kAtspiAccessible, QStringLiteral("GetChildren"));
    atspiWhenAnswered(this, bus.asyncCall(list, timeout), [this, bus, generation, timeout](const QDBusMessage& reply) {
        if (generation != m_refreshGeneration)
            return;
        const auto value = atspiFirstArgument(reply);
        const auto applications = value ? AtspiAnswers::references(*value) : std::nullopt;
        if (!applications)
            return;
        QSet<QString> listed;
        for (const AtspiReference& application : *applications)
            listed.insert(application.bus);
        QStringList unknown;
        bool removed = false;
        {
            QMutexLocker lock(&m_mutex);
            for (auto it = m_pidByBus.begin(); it != m_pidByBus.end();) {
                if (listed.contains(it.key())) {
                    ++it;
                    continue;
                }
                m_busByPid.remove(it.value());
                it = m_pidByBus.erase(it);
                removed = true;
            }
            for (const QString& name : std::as_const(listed)) {
                if (!m_pidByBus.contains(name))
                    unknown << name;
            }
        }
        if (removed)
            Q_EMIT applicationsChanged();
        for (const QString& name : std::as_const(unknown)) {
            auto ask = QDBusMessage::createMethodCall(kAtspiDBus, kAtspiDBusPath, kAtspiDBus, QStringLiteral("GetConnectionUnixProcessID"));
            ask.setArguments({name});
            atspiWhenAnswered(this, bus.asyncCall(ask, timeout), [this, name, generation](const QDBusMessage& answer) {
                if (generation != m_refreshGeneration)
                    return;
                const auto pidValue = atspiFirstArgument(answer);
                const auto pid = pidValue ? AtspiAnswers::integer(*pidValue) : std::nullopt;
                if (!pid || *pid <= 0 || *pid > std::numeric_limits<qint32>::max())
                    return;
                bool joined = false;
                {
                    QMutexLocker lock(&m_mutex);
                    // One bus per process: the newest registration wins.
                    const auto old = m_busByPid.constFind(qint32(*pid));
                    joined = old == m_busByPid.cend() || *old != name;
                    if (old != m_busByPid.cend() && *old != name) {
                        m_pidByBus.remove(*old);
                        m_silencesByBus.remove(*old);
                    }
                    m_busByPid.insert(qint32(*pid), name);
                    m_pidByBus.insert(name, qint32(*pid));
                }
                Q_EMIT applicationsChanged();
                if (joined)
                    Q_EMIT applicationJoined(qint32(*pid));
            });
        }
    });
}

void AtspiAccessibility::onNameOwnerChanged(const QString& name, const QString& before, const QString& after)
{
    Q_UNUSED(before);
    if (!name.startsWith(u':'))
        return;
    if (!after.isEmpty()) {
        scheduleApplicationRefresh();
        return;
    }
    bool known = false;
    {
        QMutexLocker lock(&m_mutex);
        m_unresponsive.remove(name);
        m_silencesByBus.remove(name);
        m_timeouts.remove(name);
        if (const auto it = m_pidByBus.constFind(name); it != m_pidByBus.cend()) {
            m_busByPid.remove(*it);
            m_pidByBus.remove(name);
            known = true;
        }
    }
    if (known)
        Q_EMIT applicationsChanged();
}

void AtspiAccessibility::probe(const QString& bus, int attempt)
{
    const QDBusConnection connection = this->connection();
    {
        QMutexLocker lock(&m_mutex);
        if (!connection.isConnected() || !m_unresponsive.contains(bus))
            return;
    }
    auto ask = QDBusMessage::createMethodCall(bus, kAtspiRootPath, kAtspiAccessible, QStringLiteral("GetRole"));
    atspiWhenAnswered(this, connection.asyncCall(ask, int(m_options.startTimeout.count())), [this, bus, attempt](const QDBusMessage& reply) {
        const bool silent = reply.type() == QDBusMessage::ErrorMessage && atspiIsTimeout(reply.errorName());
        if (!silent) {
            {
                QMutexLocker lock(&m_mutex);
                m_unresponsive.remove(bus);
            }
            // Its reads are asked again: what the main thread knows of it may be old.
            Q_EMIT answersArrived();
            return;
        }
        const int delay = std::min(kAtspiProbeBackoffLimit, 1000 << std::min(attempt, 5));
        QTimer::singleShot(delay, this, [this, bus, attempt] { probe(bus, attempt + 1); });
    });
}

namespace {

// A read's key among the answers kept: its target, its method and its arguments.
QString atspiAnswerKey(const QDBusMessage& message)
{
    QString key = message.service() + u'\n' + message.path() + u'\n' + message.interface() + u'\n' + message.member();
    for (const QVariant& argument : message.arguments())
        key += u'\n' + QString::fromLatin1(argument.metaType().name()) + u':' + argument.toString();
    return key;
}

// A reply other than a time-out as an answer.
std::expected<AtspiWireValue, AccessibilityError> atspiAnswerOf(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        return std::unexpected(atspiErrorOf(reply.errorName()));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(AccessibilityError::Failure);
    if (reply.arguments().isEmpty()) {
        AtspiWireValue empty;
        empty.kind = AtspiWireValue::Kind::Structure;
        return empty;
    }
    auto value = AtspiAnswers::read(reply.arguments().front());
    if (!value)
        return std::unexpected(AccessibilityError::Failure);
    return std::move(*value);
}

// Methods that change what an application shows: never answered from what is known.
bool atspiIsCommand(const QString& method)
{
    return method == QLatin1String("DoAction") || method == QLatin1String("SelectChild") || method == QLatin1String("GrabFocus");
}

} // namespace

qsizetype AtspiAccessibility::pendingReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_pendingReads.size();
}

bool AtspiAccessibility::answersWithoutWaiting() const
{
    return m_options.mainThreadTimeout <= Duration(0) && QThread::currentThread() == thread();
}

void AtspiAccessibility::keepAnswer(const QString& key, const Answer& answer) const
{
    // Held with m_mutex.
    const auto now = std::chrono::steady_clock::now();
    if (auto it = m_answers.find(key); it != m_answers.end()) {
        it->answer = answer;
        it->at = now;
        return;
    }
    m_answers.insert(key, KnownAnswer{answer, now});
    m_answerOrder.push_back(key);
    while (qsizetype(m_answerOrder.size()) > maximumAnswers) {
        m_answers.remove(m_answerOrder.front());
        m_answerOrder.pop_front();
    }
}

void AtspiAccessibility::noteTimeout(const QString& bus) const
{
    ++m_timedOutCalls;
    bool fresh = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pidByBus.contains(bus))
            ++m_silencesByBus[bus];
        if (m_pidByBus.contains(bus) && !m_unresponsive.contains(bus)) {
            m_unresponsive.insert(bus);
            fresh = true;
        }
    }
    if (fresh) {
        auto* self = const_cast<AtspiAccessibility*>(this);
        QMetaObject::invokeMethod(self, [self, bus] { self->probe(bus, 0); }, Qt::QueuedConnection);
    }
}

AtspiAccessibility::Answer AtspiAccessibility::knownAnswer(const QDBusConnection& bus, const QDBusMessage& message, Duration timeout,
                                                           bool refused) const
{
    const QString key = atspiAnswerKey(message);
    std::optional<Answer> known;
    bool ask = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_answers.constFind(key);
        const bool fresh = it != m_answers.cend() && std::chrono::steady_clock::now() - it->at < answerFreshness;
        if (it != m_answers.cend())
            known = it->answer;
        if (!refused && !fresh && !m_pendingReads.contains(key) && m_pendingReads.size() < maximumPendingReads) {
            m_pendingReads.insert(key);
            ask = true;
        }
    }
    if (ask) {
        auto* self = const_cast<AtspiAccessibility*>(this);
        const QString target = message.service();
        atspiWhenAnswered(self, bus.asyncCall(message, int(timeout.count())),
                          [self, key, target](const QDBusMessage& reply) { self->onReadAnswer(key, target, reply); });
    }
    // Nothing known yet: the caller hears of the answer from answersArrived().
    return known.value_or(Answer(std::unexpected(AccessibilityError::CannotComplete)));
}

void AtspiAccessibility::onReadAnswer(const QString& key, const QString& bus, const QDBusMessage& reply) const
{
    const bool timedOut = reply.type() == QDBusMessage::ErrorMessage && atspiIsTimeout(reply.errorName());
    {
        QMutexLocker lock(&m_mutex);
        m_pendingReads.remove(key);
        // An answer of a connection left behind names objects of nothing known now.
        if (!timedOut && m_connection.isConnected() && m_pidByBus.contains(bus))
            keepAnswer(key, atspiAnswerOf(reply));
    }
    if (timedOut) {
        noteTimeout(bus);
        return;
    }
    if (m_answersAnnounced)
        return;
    m_answersAnnounced = true;
    auto* self = const_cast<AtspiAccessibility*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->m_answersAnnounced = false;
            Q_EMIT self->answersArrived();
        },
        Qt::QueuedConnection);
}

AtspiAccessibility::Answer AtspiAccessibility::call(const AtspiReference& target, const QString& interface, const QString& method,
                                                    const QVariantList& arguments) const
{
    QDBusConnection bus{QString()};
    Duration timeout = m_defaultTimeout;
    bool refused = false;
    {
        QMutexLocker lock(&m_mutex);
        bus = m_connection;
        if (!bus.isConnected())
            return std::unexpected(AccessibilityError::InvalidElement);
        if (m_unresponsive.contains(target.bus)) {
            ++m_refusedCalls;
            refused = true;
        }
        timeout = m_timeouts.value(target.bus, m_defaultTimeout);
    }
    auto message = QDBusMessage::createMethodCall(target.bus, target.path, interface, method);
    message.setArguments(arguments);
    const bool command = atspiIsCommand(method);
    if (answersWithoutWaiting() && !command)
        return knownAnswer(bus, message, timeout, refused);
    if (refused)
        return std::unexpected(AccessibilityError::CannotComplete);
    if (QThread::currentThread() == thread()) {
        if (answersWithoutWaiting())
            return std::unexpected(AccessibilityError::CannotComplete); // commands go through the worker
        timeout = std::min(timeout, m_options.mainThreadTimeout);
        ++m_mainThreadWaits;
    }
    if (!command) {
        // An answer asked together with its strip's, taken once.
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_prefetched.constFind(atspiAnswerKey(message)); it != m_prefetched.cend()) {
            const bool fresh = std::chrono::steady_clock::now() - it->at < answerFreshness;
            Answer answer = it->answer;
            m_prefetched.erase(it);
            if (fresh)
                return answer;
        }
    }
    const QDBusMessage reply = bus.call(message, QDBus::Block, int(timeout.count()));
    if (reply.type() == QDBusMessage::ErrorMessage && atspiIsTimeout(reply.errorName())) {
        noteTimeout(target.bus);
        return std::unexpected(AccessibilityError::CannotComplete);
    }
    Answer answer = atspiAnswerOf(reply);
    if (!command) {
        // What a worker read stands for the main thread too.
        QMutexLocker lock(&m_mutex);
        if (m_connection.isConnected() && m_pidByBus.contains(target.bus))
            keepAnswer(atspiAnswerKey(message), answer);
    }
    return answer;
}

void AtspiAccessibility::prefetchTabs(const QList<AccessibilityElement>& tabs) const
{
    if (QThread::currentThread() == thread() || tabs.isEmpty() || tabs.size() > maximumPrefetchedTabs)
        return;
    QDBusConnection bus{QString()};
    Duration timeout = m_defaultTimeout;
    QList<Entry> entries;
    {
        QMutexLocker lock(&m_mutex);
        bus = m_connection;
        if (!bus.isConnected())
            return;
        for (const AccessibilityElement& tab : tabs) {
            if (const auto it = m_entries.constFind(tab.token); it != m_entries.cend())
                entries.append(*it);
        }
        if (entries.isEmpty() || m_unresponsive.contains(entries.front().reference.bus))
            return;
        timeout = m_timeouts.value(entries.front().reference.bus, m_defaultTimeout);
    }
    struct Ask {
        QString key;
        QDBusPendingCall call;
    };
    std::vector<Ask> asks;
    asks.reserve(size_t(entries.size()) * 3);
    const auto ask = [&](const AtspiReference& target, const QString& interface, const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(target.bus, target.path, interface, method);
        message.setArguments(arguments);
        asks.push_back({atspiAnswerKey(message), bus.asyncCall(message, int(timeout.count()))});
    };
    for (const Entry& entry : std::as_const(entries)) {
        if (!entry.role)
            ask(entry.reference, kAtspiAccessible, QStringLiteral("GetRole"), {});
        ask(entry.reference, kAtspiProperties, QStringLiteral("Get"), {kAtspiAccessible, QStringLiteral("Name")});
        ask(entry.reference, kAtspiAccessible, QStringLiteral("GetState"), {});
    }
    // Every call is in flight before the first answer is waited for; each ends by its time-out.
    QList<std::pair<QString, Answer>> answers;
    bool timedOut = false;
    for (Ask& pending : asks) {
        pending.call.waitForFinished();
        const QDBusMessage reply = pending.call.reply();
        if (reply.type() == QDBusMessage::ErrorMessage && atspiIsTimeout(reply.errorName())) {
            timedOut = true;
            continue;
        }
        answers.append({pending.key, atspiAnswerOf(reply)});
    }
    if (timedOut)
        noteTimeout(entries.front().reference.bus);
    const auto now = std::chrono::steady_clock::now();
    QMutexLocker lock(&m_mutex);
    if (m_prefetched.size() + answers.size() > maximumAnswers)
        m_prefetched.clear();
    for (const auto& [key, answer] : std::as_const(answers)) {
        m_prefetched.insert(key, KnownAnswer{answer, now});
        if (m_connection.isConnected())
            keepAnswer(key, answer);
    }
}

bool AtspiAccessibility::sendCommand(std::function<void()> command)
{
    if (m_queuedCommands.load() >= maximumQueuedCommands)
        return false;
    ++m_queuedCommands;
    m_commands->async([this, command = std::move(command)] {
        command();
        --m_queuedCommands;
    });
    return true;
}

AtspiAccessibility::Answer AtspiAccessibility::property(const AtspiReference& target, const QString& interface, const QString& name) const
{
    return call(target, kAtspiProperties, QStringLiteral("Get"), {interface, name});
}

bool AtspiAccessibility::isProcessTrusted() const
{
    return true;
}

bool AtspiAccessibility::promptForTrust()
{
    return true;
}

std::expected<void, AccessibilityError> AtspiAccessibility::setMessagingTimeout(const AccessibilityElement& element, Duration timeout)
{
    const Duration bounded = std::clamp(timeout, kAtspiShortestTimeout, kAtspiLongestTimeout);
    if (!isOwn(element)) {
        return std::unexpected(AccessibilityError::InvalidElement);
    }
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    QMutexLocker lock(&m_mutex);
    if (m_pidByBus.contains(found->reference.bus))
        m_timeouts.insert(found->reference.bus, bounded);
    return {};
}

} // namespace quaymark::platform
