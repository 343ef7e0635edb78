#include "Freedesktop/AtspiAccessibility.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark::platform {

namespace {

constexpr quint64 kAtspiElementMark = quint64(1) << 62;

const QString kAtspiBusService = QStringLiteral("org.a11y.Bus");
const QString kAtspiBusPath = QStringLiteral("/org/a11y/bus");
const QString kAtspiStatus = QStringLiteral("org.a11y.Status");
const QString kAtspiRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kAtspiRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString kAtspiRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAtspiNullPath = QStringLiteral("/org/a11y/atspi/null");
const QString kAtspiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAtspiComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kAtspiAction = QStringLiteral("org.a11y.atspi.Action");
const QString kAtspiSelection = QStringLiteral("org.a11y.atspi.Selection");
const QString kAtspiText = QStringLiteral("org.a11y.atspi.Text");
const QString kAtspiValue = QStringLiteral("org.a11y.atspi.Value");
const QString kAtspiMinValue = QStringLiteral("AXMinValue");
const QString kAtspiMaxValue = QStringLiteral("AXMaxValue");
const QString kAtspiProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAtspiDBus = QStringLiteral("org.freedesktop.DBus");
const QString kAtspiDBusPath = QStringLiteral("/org/freedesktop/DBus");

const QString kAtspiRoleDescription = QStringLiteral("AXRoleDescription");
const QString kAtspiTabs = QStringLiteral("AXTabs");
const QString kAtspiMenuBar = QStringLiteral("AXMenuBar");
const QString kAtspiShowMenu = QStringLiteral("AXShowMenu");
const QString kAtspiSelectedChildrenChanged = QStringLiteral("AXSelectedChildrenChanged");
const QString kAtspiFocusedElementChanged = QStringLiteral("AXFocusedUIElementChanged");
const QString kAtspiRowExpanded = QStringLiteral("AXRowExpanded");
const QString kAtspiRowCollapsed = QStringLiteral("AXRowCollapsed");

// The events the applications are asked to send (they send only what some listener asked for).
const QStringList kAtspiEvents{QStringLiteral("object:children-changed"), QStringLiteral("object:property-change:accessible-name"),
                               QStringLiteral("object:state-changed"), QStringLiteral("window:")};

constexpr Duration kAtspiShortestTimeout{10};
constexpr Duration kAtspiLongestTimeout{10000};
constexpr int kAtspiProbeBackoffLimit = 30000;

bool atspiIsWindowRole(quint32 role)
{
    return role == AtspiAccessibility::RoleFrame || role == AtspiAccessibility::RoleWindow || role == AtspiAccessibility::RoleDialog
        || role == AtspiAccessibility::RoleAlert;
}

bool atspiIsCheckable(quint32 role)
{
    return role == AtspiAccessibility::RoleCheckBox || role == AtspiAccessibility::RoleToggleButton
        || role == AtspiAccessibility::RoleRadioButton || role == AtspiAccessibility::RoleCheckMenuItem
        || role == AtspiAccessibility::RoleRadioMenuItem;
}

bool atspiIsTextField(quint32 role)
{
    return role == AtspiAccessibility::RoleText || role == AtspiAccessibility::RoleEntry;
}

bool atspiIsRange(quint32 role)
{
    return role == AtspiAccessibility::RoleSlider || role == AtspiAccessibility::RoleSpinButton
        || role == AtspiAccessibility::RoleProgressBar || role == AtspiAccessibility::RoleScrollBar;
}

bool atspiHasState(quint64 states, quint32 state)
{
    return state < 64 && (states & (quint64(1) << state)) != 0;
}

AccessibilityError atspiErrorOf(const QString& name)
{
    static const QSet<QString> gone{QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                    QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                    QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                    QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
    static const QSet<QString> unsupported{QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                           QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                           QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                           QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                           QStringLiteral("org.freedesktop.DBus.Error.NotSupported")};
    if (gone.contains(name))
        return AccessibilityError::InvalidElement;
    if (unsupported.contains(name))
        return AccessibilityError::AttributeUnsupported;
    return AccessibilityError::Failure;
}

bool atspiIsTimeout(const QString& name)
{
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

std::optional<AtspiWireValue> atspiFirstArgument(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return AtspiAnswers::read(reply.arguments().front());
}

template <typename Handler>
void atspiWhenAnswered(QObject* context, const QDBusPendingCall& call, Handler handler)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, handler = std::move(handler)] {
        watcher->deleteLater();
        handler(watcher->reply());
    });
}

} // namespace

// The observers alive, with what each was asked to report.
struct AtspiAccessibility::ObserverHub {
    QMutex mutex;
    QList<AtspiObserver*> observers;
};

class AtspiObserver final : public AccessibilityObserver {
public:
    AtspiObserver(qint32 pid, std::shared_ptr<AtspiAccessibility::ObserverHub> hub, AtspiAccessibility* owner)
        : m_pid(pid), m_hub(std::move(hub)), m_owner(owner)
    {
        QMutexLocker lock(&m_hub->mutex);
        m_hub->observers.append(this);
    }
    ~AtspiObserver() override
    {
        QMutexLocker lock(&m_hub->mutex);
        m_hub->observers.removeAll(this);
    }

    qint32 pid() const override { return m_pid; }

    std::expected<void, AccessibilityError> addNotification(const AccessibilityElement& element, const QString& notification) override
    {
        static const QSet<QString> supported{ax::kCreated,
                                             ax::kUIElementDestroyed,
                                             ax::kTitleChanged,
                                             ax::kValueChanged,
                                             ax::kWindowCreated,
                                             ax::kWindowMiniaturized,
                                             ax::kWindowDeminiaturized,
                                             ax::kFocusedWindowChanged,
                                             ax::kMainWindowChanged,
                                             kAtspiSelectedChildrenChanged,
                                             kAtspiFocusedElementChanged,
                                             kAtspiRowExpanded,
                                             kAtspiRowCollapsed};
        if (element.isNull() || element.pid != m_pid)
            return std::unexpected(AccessibilityError::IllegalArgument);
        if (!supported.contains(notification))
            return std::unexpected(AccessibilityError::NotificationUnsupported);
        const quint64 registration = key(element);
        {
            QMutexLocker lock(&m_hub->mutex);
            QSet<QString>& names = m_registrations[registration];
            if (names.contains(notification))
                return std::unexpected(AccessibilityError::NotificationAlreadyRegistered);
            names.insert(notification);
        }
        // The applications send events only once someone asked for them.
        if (QPointer<AtspiAccessibility> owner = m_owner)
            QMetaObject::invokeMethod(owner, [owner] { owner->registerEvents(); }, Qt::QueuedConnection);
        return {};
    }

    std::expected<void, AccessibilityError> removeNotification(const AccessibilityElement& element, const QString& notification) override
    {
        const quint64 token = key(element);
        QMutexLocker lock(&m_hub->mutex);
        auto it = m_registrations.find(token);
        if (it == m_registrations.end() || !it->remove(notification))
            return std::unexpected(AccessibilityError::NotificationNotRegistered);
        if (it->isEmpty())
            m_registrations.erase(it);
        return {};
    }

    // Under the hub's lock: whether a notification about an element (sent by the source
    // element) is one this observer was asked for.
    bool wants(quint64 source, const QString& notification) const
    {
        const auto whole = m_registrations.constFind(0);
        if (whole != m_registrations.cend() && whole->contains(notification))
            return true;
        const auto one = m_registrations.constFind(source);
        return one != m_registrations.cend() && one->contains(notification);
    }

    void emitNotified(const AccessibilityElement& element, const QString& notification) { Q_EMIT notified(element, notification); }

private:
    // 0 for the application as a whole: its element in any backend, or the accessibility root.
    quint64 key(const AccessibilityElement& element) const
    {
        if (!AtspiAccessibility::isOwn(element))
            return 0;
        if (QPointer<AtspiAccessibility> owner = m_owner) {
            const auto entry = owner->entry(element);
            if (entry && entry->reference.path == kAtspiRootPath)
                return 0;
        }
        return element.token;
    }

    qint32 m_pid;
    std::shared_ptr<AtspiAccessibility::ObserverHub> m_hub;
    QPointer<AtspiAccessibility> m_owner;
    QHash<quint64, QSet<QString>> m_registrations;
};

AtspiAccessibility::AtspiAccessibility(QDBusConnection sessionBus, std::shared_ptr<Accessibility> fallback, Options options)
    : m_sessionBus(std::move(sessionBus)),
      m_fallback(std::move(fallback)),
      m_options(options),
      m_hub(std::make_shared<ObserverHub>()),
      m_defaultTimeout(options.callTimeout)
{
    static std::atomic<int> serial{0};
    m_connectionName = QStringLiteral("quaymark-atspi-%1").arg(++serial);
}

AtspiAccessibility::~AtspiAccessibility()
{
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
        for (const QString& interface : {QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("org.a11y.atspi.Event.Window")})
            bus.connect(QString(), QString(), interface, QString(), this, SLOT(onEvent(QDBusMessage)));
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
        m_timeouts.clear();
        // The handles named objects of the old connection's applications.
        m_entries.clear();
        m_tokens.clear();
        m_order.clear();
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
                {
                    QMutexLocker lock(&m_mutex);
                    // One bus per process: the newest registration wins.
                    if (const auto old = m_busByPid.constFind(qint32(*pid)); old != m_busByPid.cend())
                        m_pidByBus.remove(*old);
                    m_busByPid.insert(qint32(*pid), name);
                    m_pidByBus.insert(name, qint32(*pid));
                }
                Q_EMIT applicationsChanged();
            });
        }
    });
}

void AtspiAccessibility::registerEvents()
{
    const QDBusConnection bus = connection();
    if (m_eventsRegistered || !bus.isConnected())
        return;
    m_eventsRegistered = true;
    const int timeout = int(m_options.startTimeout.count());
    for (const QString& event : kAtspiEvents) {
        auto registration = QDBusMessage::createMethodCall(kAtspiRegistry, kAtspiRegistryPath, kAtspiRegistry, QStringLiteral("RegisterEvent"));
        registration.setArguments({event, QStringList(), QString()});
        atspiWhenAnswered(this, bus.asyncCall(registration, timeout), [this, bus, event, timeout](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ErrorMessage || atspiErrorOf(reply.errorName()) != AccessibilityError::AttributeUnsupported)
                return;
            // An older registry takes the event's name alone.
            auto older = QDBusMessage::createMethodCall(kAtspiRegistry, kAtspiRegistryPath, kAtspiRegistry, QStringLiteral("RegisterEvent"));
            older.setArguments({event});
            (void)bus.asyncCall(older, timeout);
        });
    }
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
            QMutexLocker lock(&m_mutex);
            m_unresponsive.remove(bus);
            return;
        }
        const int delay = std::min(kAtspiProbeBackoffLimit, 1000 << std::min(attempt, 5));
        QTimer::singleShot(delay, this, [this, bus, attempt] { probe(bus, attempt + 1); });
    });
}

AtspiAccessibility::Answer AtspiAccessibility::call(const AtspiReference& target, const QString& interface, const QString& method,
                                                    const QVariantList& arguments) const
{
    QDBusConnection bus{QString()};
    Duration timeout = m_defaultTimeout;
    {
        QMutexLocker lock(&m_mutex);
        bus = m_connection;
        if (!bus.isConnected())
            return std::unexpected(AccessibilityError::InvalidElement);
        if (m_unresponsive.contains(target.bus)) {
            ++m_refusedCalls;
            return std::unexpected(AccessibilityError::CannotComplete);
        }
        timeout = m_timeouts.value(target.bus, m_defaultTimeout);
    }
    if (QThread::currentThread() == thread())
        timeout = std::min(timeout, m_options.mainThreadTimeout);
    auto message = QDBusMessage::createMethodCall(target.bus, target.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, int(timeout.count()));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (!atspiIsTimeout(reply.errorName()))
            return std::unexpected(atspiErrorOf(reply.errorName()));
        ++m_timedOutCalls;
        bool fresh = false;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pidByBus.contains(target.bus) && !m_unresponsive.contains(target.bus)) {
                m_unresponsive.insert(target.bus);
                fresh = true;
            }
        }
        if (fresh) {
            auto* self = const_cast<AtspiAccessibility*>(this);
            const QString name = target.bus;
            QMetaObject::invokeMethod(self, [self, name] { self->probe(name, 0); }, Qt::QueuedConnection);
        }
        return std::unexpected(AccessibilityError::CannotComplete);
    }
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

AtspiAccessibility::Answer AtspiAccessibility::property(const AtspiReference& target, const QString& interface, const QString& name) const
{
    return call(target, kAtspiProperties, QStringLiteral("Get"), {interface, name});
}

AccessibilityElement AtspiAccessibility::element(const AtspiReference& reference, qint32 pid, bool menuList) const
{
    // A menu's item list is keyed apart from the menu (no object path has a '#').
    const AtspiReference key = menuList ? AtspiReference{reference.bus, reference.path + u'#'} : reference;
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_tokens.constFind(key); it != m_tokens.cend())
        return {*it, pid};
    const quint64 token = kAtspiElementMark | (m_nextToken++ & (kAtspiElementMark - 1));
    Entry created{reference, pid, std::nullopt};
    created.menuList = menuList;
    m_entries.insert(token, created);
    m_tokens.insert(key, token);
    m_order.push_back(token);
    while (qsizetype(m_order.size()) > maximumElements) {
        const quint64 oldest = m_order.front();
        m_order.pop_front();
        if (const auto gone = m_entries.constFind(oldest); gone != m_entries.cend()) {
            m_tokens.remove(gone->menuList ? AtspiReference{gone->reference.bus, gone->reference.path + u'#'} : gone->reference);
            m_entries.erase(gone);
        }
    }
    return {token, pid};
}

std::optional<AtspiAccessibility::Entry> AtspiAccessibility::entry(const AccessibilityElement& element) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(element.token);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

std::expected<quint32, AccessibilityError> AtspiAccessibility::role(const AccessibilityElement& element, const Entry& entry) const
{
    if (entry.role)
        return *entry.role;
    const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetRole"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto number = AtspiAnswers::integer(*answer);
    if (!number || *number < 0 || *number > 0xFFFF)
        return std::unexpected(AccessibilityError::Failure);
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.find(element.token); it != m_entries.end())
        it->role = quint32(*number);
    return quint32(*number);
}

std::expected<quint64, AccessibilityError> AtspiAccessibility::states(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetState"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto mask = AtspiAnswers::states(*answer);
    if (!mask)
        return std::unexpected(AccessibilityError::Failure);
    return *mask;
}

std::expected<QList<AccessibilityElement>, AccessibilityError> AtspiAccessibility::children(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetChildren"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto references = AtspiAnswers::references(*answer);
    if (!references)
        return std::unexpected(AccessibilityError::Failure);
    QList<AccessibilityElement> result;
    for (const AtspiReference& reference : *references) {
        if (reference.path != kAtspiNullPath)
            result.append(element(reference, entry.pid));
    }
    return result;
}

std::expected<QRect, AccessibilityError> AtspiAccessibility::extents(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiComponent, QStringLiteral("GetExtents"), {QVariant::fromValue(quint32(0))});
    if (!answer)
        return std::unexpected(answer.error());
    const auto rect = AtspiAnswers::extents(*answer);
    if (!rect)
        return std::unexpected(AccessibilityError::Failure);
    return *rect;
}

std::expected<QList<AtspiAction>, AccessibilityError> AtspiAccessibility::atspiActions(const Entry& entry) const
{
    const auto answer = call(entry.reference, kAtspiAction, QStringLiteral("GetActions"));
    if (!answer) {
        if (answer.error() == AccessibilityError::AttributeUnsupported)
            return QList<AtspiAction>{}; // no Action interface: nothing to do
        return std::unexpected(answer.error());
    }
    const auto actions = AtspiAnswers::actions(*answer);
    if (!actions)
        return std::unexpected(AccessibilityError::Failure);
    return *actions;
}

std::expected<void, AccessibilityError> AtspiAccessibility::selectInParent(const Entry& entry) const
{
    const auto parentAnswer = property(entry.reference, kAtspiAccessible, QStringLiteral("Parent"));
    if (!parentAnswer)
        return std::unexpected(parentAnswer.error());
    const auto parent = AtspiAnswers::reference(*parentAnswer);
    if (!parent || parent->path == kAtspiNullPath || parent->bus != entry.reference.bus)
        return std::unexpected(AccessibilityError::ActionUnsupported);
    const auto indexAnswer = call(entry.reference, kAtspiAccessible, QStringLiteral("GetIndexInParent"));
    if (!indexAnswer)
        return std::unexpected(indexAnswer.error());
    const auto index = AtspiAnswers::integer(*indexAnswer);
    if (!index || *index < 0 || *index > std::numeric_limits<qint32>::max())
        return std::unexpected(AccessibilityError::Failure);
    const auto selected = call(*parent, kAtspiSelection, QStringLiteral("SelectChild"), {qint32(*index)});
    if (!selected)
        return std::unexpected(selected.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::ActionUnsupported
                                                                                            : selected.error());
    if (!AtspiAnswers::boolean(*selected).value_or(false))
        return std::unexpected(AccessibilityError::Failure);
    return {};
}

std::optional<AccessibilityElement> AtspiAccessibility::findMenuBar(const AccessibilityElement& start) const
{
    std::deque<std::pair<AccessibilityElement, int>> queue{{start, 0}};
    QSet<quint64> seen;
    while (!queue.empty() && seen.size() < menuBarSearchNodes) {
        const auto [current, depth] = queue.front();
        queue.pop_front();
        if (seen.contains(current.token))
            continue;
        seen.insert(current.token);
        const auto found = entry(current);
        if (!found)
            continue;
        const auto kind = role(current, *found);
        if (!kind) {
            if (kind.error() == AccessibilityError::CannotComplete)
                return std::nullopt;
            continue;
        }
        if (*kind == RoleMenuBar)
            return current;
        if (depth >= menuBarSearchDepth)
            continue;
        const auto below = children(*found);
        if (!below)
            continue;
        for (const AccessibilityElement& child : *below)
            queue.emplace_back(child, depth + 1);
    }
    return std::nullopt;
}

std::expected<bool, AccessibilityError> AtspiAccessibility::isUnderMenuBar(const AccessibilityElement& menu, const Entry& entry) const
{
    if (entry.underMenuBar)
        return *entry.underMenuBar;
    const auto answer = property(entry.reference, kAtspiAccessible, QStringLiteral("Parent"));
    if (!answer)
        return std::unexpected(answer.error());
    const auto parent = AtspiAnswers::reference(*answer);
    bool under = false;
    if (parent && parent->bus == entry.reference.bus && parent->path != kAtspiNullPath) {
        const AccessibilityElement parentElement = element(*parent, entry.pid);
        const auto parentEntry = this->entry(parentElement);
        const auto parentRole = parentEntry ? role(parentElement, *parentEntry) : std::expected<quint32, AccessibilityError>(0u);
        if (!parentRole)
            return std::unexpected(parentRole.error());
        under = *parentRole == RoleMenuBar;
    }
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.find(menu.token); it != m_entries.end())
        it->underMenuBar = under;
    return under;
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::menuListAttribute(const Entry& entry, const QString& attribute) const
{
    if (attribute == ax::kRole)
        return AccessibilityValue(ax::kMenu);
    if (attribute == ax::kEnabled)
        return AccessibilityValue(true);
    if (attribute == ax::kParent)
        return AccessibilityValue(element(entry.reference, entry.pid));
    if (attribute == ax::kChildren) {
        const auto items = children(entry);
        if (!items)
            return std::unexpected(items.error());
        return AccessibilityValue(*items);
    }
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::textValue(const Entry& entry) const
{
    // The size first, so a huge text is never asked for whole.
    const auto countAnswer = property(entry.reference, kAtspiText, QStringLiteral("CharacterCount"));
    if (!countAnswer)
        return std::unexpected(countAnswer.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::NoValue
                                                                                               : countAnswer.error());
    const auto count = AtspiAnswers::integer(*countAnswer);
    if (!count || *count < 0 || *count > std::numeric_limits<qint32>::max())
        return std::unexpected(AccessibilityError::Failure);
    if (*count == 0)
        return AccessibilityValue(QString());
    const qint64 end = std::min(*count, maximumTextValueLength);
    const auto answer = call(entry.reference, kAtspiText, QStringLiteral("GetText"), {qint32(0), qint32(end)});
    if (!answer)
        return std::unexpected(answer.error());
    const auto text = AtspiAnswers::boundedText(*answer, *count, qsizetype(maximumTextValueLength));
    if (!text)
        return std::unexpected(AccessibilityError::Failure);
    return AccessibilityValue(*text);
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::rangeValue(const Entry& entry, const QString& name) const
{
    const auto answer = property(entry.reference, kAtspiValue, name);
    if (!answer)
        return std::unexpected(answer.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::NoValue
                                                                                          : answer.error());
    const auto number = AtspiAnswers::number(*answer);
    if (!number)
        return std::unexpected(AccessibilityError::Failure);
    return AccessibilityValue(*number);
}

std::optional<AccessibilityElement> AtspiAccessibility::showingChildAt(const Entry& entry, QPoint pixel) const
{
    const auto all = children(entry);
    if (!all)
        return std::nullopt;
    for (qsizetype i = 0; i < std::min(all->size(), hitTestChildren); ++i) {
        const auto childEntry = this->entry((*all)[i]);
        if (!childEntry)
            continue;
        const auto mask = states(*childEntry);
        if (!mask || !atspiHasState(*mask, StateShowing))
            continue;
        const auto rect = extents(*childEntry);
        if (rect && rect->contains(pixel))
            return (*all)[i];
    }
    return std::nullopt;
}

std::expected<AccessibilityElement, AccessibilityError> AtspiAccessibility::elementAtPosition(const AccessibilityElement& application,
                                                                                             QPointF point) const
{
    if (!isOwn(application))
        return m_fallback ? m_fallback->elementAtPosition(application, point) : std::unexpected(AccessibilityError::InvalidElement);
    const auto applicationEntry = entry(application);
    if (!applicationEntry)
        return std::unexpected(AccessibilityError::InvalidElement);
    const double scale = m_options.pixelsPerPoint > 0 ? m_options.pixelsPerPoint : 1.0;
    const QPointF scaled = point * scale;
    if (!std::isfinite(scaled.x()) || !std::isfinite(scaled.y()) || std::abs(scaled.x()) > 1e9 || std::abs(scaled.y()) > 1e9)
        return std::unexpected(AccessibilityError::IllegalArgument);
    const QPoint pixel = scaled.toPoint();
    // The application's showing window under the point; its children are asked from there.
    const auto window = showingChildAt(*applicationEntry, pixel);
    if (!window)
        return std::unexpected(AccessibilityError::NoValue);
    AccessibilityElement current = *window;
    for (int step = 0; step < hitTestSteps; ++step) {
        const auto currentEntry = entry(current);
        if (!currentEntry)
            return std::unexpected(AccessibilityError::InvalidElement);
        std::optional<AccessibilityElement> next;
        const auto answer = call(currentEntry->reference, kAtspiComponent, QStringLiteral("GetAccessibleAtPoint"),
                                 {qint32(pixel.x()), qint32(pixel.y()), quint32(0)});
        if (!answer && answer.error() == AccessibilityError::CannotComplete)
            return std::unexpected(answer.error());
        const auto reference = answer ? AtspiAnswers::reference(*answer) : std::nullopt;
        if (reference && reference->path != kAtspiNullPath && reference->bus == currentEntry->reference.bus
            && *reference != currentEntry->reference) {
            const AccessibilityElement candidate = element(*reference, currentEntry->pid);
            const auto candidateEntry = entry(candidate);
            const auto mask = candidateEntry ? states(*candidateEntry) : std::expected<quint64, AccessibilityError>(0);
            if (mask && atspiHasState(*mask, StateShowing))
                next = candidate;
        }
        // A hidden answer, or none: the showing children are looked at here.
        if (!next)
            next = showingChildAt(*currentEntry, pixel);
        if (!next || *next == current)
            break;
        current = *next;
    }
    return current;
}

std::pair<QString, QString> AtspiAccessibility::axRole(quint32 role)
{
    switch (role) {
    case RoleApplication: return {QStringLiteral("AXApplication"), {}};
    case RoleFrame:
    case RoleWindow: return {QStringLiteral("AXWindow"), QStringLiteral("AXStandardWindow")};
    case RoleDialog:
    case RoleAlert: return {QStringLiteral("AXWindow"), QStringLiteral("AXDialog")};
    case RolePageTabList: return {QStringLiteral("AXTabGroup"), {}};
    case RolePageTab: return {QStringLiteral("AXRadioButton"), QStringLiteral("AXTabButton")};
    case RolePushButton: return {ax::kButton, {}};
    case RoleToggleButton:
    case RoleCheckBox: return {QStringLiteral("AXCheckBox"), {}};
    case RoleRadioButton: return {QStringLiteral("AXRadioButton"), {}};
    case RoleMenuBar: return {QStringLiteral("AXMenuBar"), {}};
    case RoleMenu: return {QStringLiteral("AXMenuBarItem"), {}};
    case RolePopupMenu: return {ax::kMenu, {}};
    case RoleMenuItem:
    case RoleCheckMenuItem:
    case RoleRadioMenuItem: return {QStringLiteral("AXMenuItem"), {}};
    case RoleLabel:
    case RoleStatic:
    case RoleHeading: return {ax::kStaticText, {}};
    case RoleText:
    case RoleEntry:
    case RolePasswordText: return {QStringLiteral("AXTextField"), {}};
    case RoleComboBox: return {QStringLiteral("AXComboBox"), {}};
    case RoleList:
    case RoleListBox: return {QStringLiteral("AXList"), {}};
    case RoleListItem: return {QStringLiteral("AXCell"), {}};
    case RoleTable: return {QStringLiteral("AXTable"), {}};
    case RoleTableRow: return {ax::kRow, {}};
    case RoleTableCell: return {QStringLiteral("AXCell"), {}};
    case RoleTree:
    case RoleTreeTable: return {ax::kOutline, {}};
    case RoleTreeItem: return {ax::kRow, {}};
    case RoleScrollPane: return {QStringLiteral("AXScrollArea"), {}};
    case RoleScrollBar: return {QStringLiteral("AXScrollBar"), {}};
    case RoleSlider: return {QStringLiteral("AXSlider"), {}};
    case RoleSpinButton: return {QStringLiteral("AXIncrementor"), {}};
    case RoleProgressBar: return {QStringLiteral("AXProgressIndicator"), {}};
    case RoleToolBar: return {QStringLiteral("AXToolbar"), {}};
    case RoleSplitPane: return {QStringLiteral("AXSplitGroup"), {}};
    case RoleSeparator: return {QStringLiteral("AXSplitter"), {}};
    case RoleImage:
    case RoleIcon: return {QStringLiteral("AXImage"), {}};
    case RoleLink: return {QStringLiteral("AXLink"), {}};
    case RoleDocumentWeb: return {ax::kWebArea, {}};
    case RoleToolTip: return {QStringLiteral("AXHelpTag"), {}};
    case RoleFiller:
    case RolePanel:
    case RoleGrouping:
    case RoleStatusBar:
    case RoleDocumentFrame: return {ax::kGroup, {}};
    default: return {QStringLiteral("AXUnknown"), {}};
    }
}

QString AtspiAccessibility::axAction(const QString& atspiAction)
{
    const QString name = atspiAction.trimmed().toLower();
    static const QSet<QString> presses{QStringLiteral("click"), QStringLiteral("press"), QStringLiteral("activate"),
                                       QStringLiteral("jump"), QStringLiteral("switch"), QStringLiteral("toggle")};
    static const QSet<QString> menus{QStringLiteral("showmenu"), QStringLiteral("show menu"), QStringLiteral("menu"),
                                     QStringLiteral("popup")};
    if (presses.contains(name))
        return ax::kPress;
    if (menus.contains(name))
        return kAtspiShowMenu;
    return {};
}

QStringList AtspiAccessibility::axNotifications(const AtspiEvent& event)
{
    if (event.interface == QLatin1String("Window")) {
        if (event.member == QLatin1String("Create"))
            return {ax::kWindowCreated};
        if (event.member == QLatin1String("Destroy"))
            return {ax::kUIElementDestroyed};
        if (event.member == QLatin1String("Activate"))
            return {ax::kFocusedWindowChanged, ax::kMainWindowChanged};
        if (event.member == QLatin1String("Minimize"))
            return {ax::kWindowMiniaturized};
        if (event.member == QLatin1String("Restore"))
            return {ax::kWindowDeminiaturized};
        return {};
    }
    if (event.interface != QLatin1String("Object"))
        return {};
    if (event.member == QLatin1String("ChildrenChanged")) {
        if (event.detail.startsWith(QLatin1String("add")))
            return {ax::kCreated};
        if (event.detail.startsWith(QLatin1String("remove")))
            return {ax::kUIElementDestroyed};
        return {};
    }
    if (event.member == QLatin1String("PropertyChange")) {
        if (event.detail == QLatin1String("accessible-name"))
            return {ax::kTitleChanged};
        if (event.detail == QLatin1String("accessible-value"))
            return {ax::kValueChanged};
        return {};
    }
    if (event.member == QLatin1String("StateChanged")) {
        const bool on = event.detail1 != 0;
        if (event.detail == QLatin1String("selected"))
            return {ax::kValueChanged, kAtspiSelectedChildrenChanged};
        if (event.detail == QLatin1String("checked") || event.detail == QLatin1String("pressed"))
            return {ax::kValueChanged};
        if (event.detail == QLatin1String("focused"))
            return on ? QStringList{kAtspiFocusedElementChanged} : QStringList{};
        if (event.detail == QLatin1String("expanded"))
            return {on ? kAtspiRowExpanded : kAtspiRowCollapsed};
        if (event.detail == QLatin1String("iconified"))
            return {on ? ax::kWindowMiniaturized : ax::kWindowDeminiaturized};
        if (event.detail == QLatin1String("defunct"))
            return on ? QStringList{ax::kUIElementDestroyed} : QStringList{};
    }
    return {};
}

void AtspiAccessibility::onEvent(const QDBusMessage& message)
{
    const AtspiReference source{message.service(), message.path()};
    const qint32 pid = pidOf(source.bus);
    if (pid == 0) {
        // The registry's root: its applications changed.
        if (message.member() == QLatin1String("ChildrenChanged") && source.path == kAtspiRootPath)
            scheduleApplicationRefresh();
        return;
    }
    {
        // Nothing is read of events no one listens to.
        QMutexLocker lock(&m_hub->mutex);
        const bool anyone = std::any_of(m_hub->observers.cbegin(), m_hub->observers.cend(),
                                        [pid](const AtspiObserver* observer) { return observer->pid() == pid; });
        if (!anyone)
            return;
    }
    const QVariantList arguments = message.arguments();
    if (arguments.size() > 8 || !AtspiAnswers::isObjectPath(source.path))
        return;
    QList<AtspiWireValue> values;
    for (const QVariant& argument : arguments) {
        auto value = AtspiAnswers::read(argument);
        if (!value)
            return;
        values.append(std::move(*value));
    }
    const auto event = AtspiAnswers::event(message.interface(), message.member(), values);
    if (!event)
        return;
    const QStringList notifications = axNotifications(*event);
    if (notifications.isEmpty())
        return;
    const AccessibilityElement sourceElement = element(source, pid);
    AccessibilityElement subject = sourceElement;
    if (event->member == QLatin1String("ChildrenChanged") && event->subject && event->subject->bus == source.bus)
        subject = element(*event->subject, pid);
    WindowElementResolver resolver;
    {
        QMutexLocker lock(&m_mutex);
        resolver = m_resolver;
    }
    if (event->interface != QLatin1String("Window") || !resolver) {
        for (const QString& notification : notifications)
            deliver(pid, subject, sourceElement.token, notification);
        return;
    }
    const auto send = [this, pid, sourceElement, notifications](const AccessibilityElement& about) {
        for (const QString& notification : notifications)
            deliver(pid, about.isNull() ? sourceElement : about, sourceElement.token, notification);
    };
    // A window is named by the window manager's element for it, once its title is known.
    auto ask = QDBusMessage::createMethodCall(source.bus, source.path, kAtspiProperties, QStringLiteral("Get"));
    ask.setArguments({kAtspiAccessible, QStringLiteral("Name")});
    const QDBusConnection bus = connection();
    atspiWhenAnswered(this, bus.asyncCall(ask, int(m_options.mainThreadTimeout.count())),
                      [send, resolver, pid](const QDBusMessage& reply) {
                          const auto value = atspiFirstArgument(reply);
                          const auto title = value ? AtspiAnswers::text(*value) : std::nullopt;
                          const auto window = title ? resolver(pid, *title, QRect()) : std::nullopt;
                          send(window.value_or(AccessibilityElement{}));
                      });
}

void AtspiAccessibility::deliver(qint32 pid, const AccessibilityElement& element, quint64 source, const QString& notification)
{
    QList<QPointer<AtspiObserver>> targets;
    {
        QMutexLocker lock(&m_hub->mutex);
        for (AtspiObserver* observer : std::as_const(m_hub->observers)) {
            if (observer->pid() == pid && observer->wants(source, notification))
                targets.append(observer);
        }
    }
    for (const QPointer<AtspiObserver>& observer : std::as_const(targets)) {
        if (observer)
            QMetaObject::invokeMethod(observer.data(), [observer, element, notification] {
                if (observer)
                    observer->emitNotified(element, notification);
            });
    }
}

bool AtspiAccessibility::isProcessTrusted() const
{
    return m_fallback ? m_fallback->isProcessTrusted() : true;
}

bool AtspiAccessibility::promptForTrust()
{
    return m_fallback ? m_fallback->promptForTrust() : true;
}

AccessibilityElement AtspiAccessibility::applicationElement(qint32 pid) const
{
    if (const auto bus = busOf(pid))
        return element({*bus, kAtspiRootPath}, pid);
    if (isConnected())
        scheduleApplicationRefresh();
    return m_fallback ? m_fallback->applicationElement(pid) : AccessibilityElement{};
}

AccessibilityElement AtspiAccessibility::systemWideElement() const
{
    return m_fallback ? m_fallback->systemWideElement() : AccessibilityElement{};
}

std::expected<AccessibilityValue, AccessibilityError> AtspiAccessibility::copyAttribute(const AccessibilityElement& element,
                                                                                       const QString& attribute) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->copyAttribute(element, attribute) : std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return menuListAttribute(*found, attribute);
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    auto [axRoleName, axSubrole] = axRole(*kind);
    if (*kind == RoleMenu && (attribute == ax::kRole || attribute == ax::kChildren)) {
        // A menu is a menu bar's title or a submenu's item; its items hang below an AXMenu.
        const auto under = isUnderMenuBar(element, *found);
        if (!under)
            return std::unexpected(under.error());
        if (attribute == ax::kChildren)
            return AccessibilityValue(QList<AccessibilityElement>{this->element(found->reference, found->pid, true)});
        axRoleName = *under ? QStringLiteral("AXMenuBarItem") : QStringLiteral("AXMenuItem");
    }
    const auto textProperty = [&](const QString& name) -> std::expected<AccessibilityValue, AccessibilityError> {
        const auto answer = property(found->reference, kAtspiAccessible, name);
        if (!answer)
            return std::unexpected(answer.error());
        const auto text = AtspiAnswers::text(*answer);
        if (!text)
            return std::unexpected(AccessibilityError::Failure);
        return AccessibilityValue(*text);
    };
    const auto state = [&](quint32 which) -> std::expected<AccessibilityValue, AccessibilityError> {
        const auto mask = states(*found);
        if (!mask)
            return std::unexpected(mask.error());
        return AccessibilityValue(atspiHasState(*mask, which));
    };
    const auto filteredChildren = [&](const auto& keep) -> std::expected<AccessibilityValue, AccessibilityError> {
        const auto all = children(*found);
        if (!all)
            return std::unexpected(all.error());
        QList<AccessibilityElement> kept;
        for (const AccessibilityElement& child : *all) {
            const auto childEntry = entry(child);
            if (!childEntry)
                continue;
            const auto childRole = role(child, *childEntry);
            if (!childRole) {
                if (childRole.error() == AccessibilityError::CannotComplete)
                    return std::unexpected(childRole.error());
                continue;
            }
            if (keep(*childRole))
                kept.append(child);
        }
        return AccessibilityValue(kept);
    };
    if (attribute == ax::kRole)
        return AccessibilityValue(axRoleName);
    if (attribute == ax::kSubrole) {
        if (axSubrole.isEmpty())
            return std::unexpected(AccessibilityError::NoValue);
        return AccessibilityValue(axSubrole);
    }
    if (attribute == kAtspiRoleDescription) {
        const auto answer = call(found->reference, kAtspiAccessible, QStringLiteral("GetRoleName"));
        if (!answer)
            return std::unexpected(answer.error());
        const auto text = AtspiAnswers::text(*answer);
        return text ? std::expected<AccessibilityValue, AccessibilityError>(AccessibilityValue(*text))
                    : std::unexpected(AccessibilityError::Failure);
    }
    if (attribute == ax::kTitle)
        return textProperty(QStringLiteral("Name"));
    if (attribute == ax::kDescription)
        return textProperty(QStringLiteral("Description"));
    if (attribute == ax::kIdentifier)
        return textProperty(QStringLiteral("AccessibleId"));
    if (attribute == ax::kChildren) {
        const auto all = children(*found);
        if (!all)
            return std::unexpected(all.error());
        return AccessibilityValue(*all);
    }
    if (attribute == ax::kParent) {
        const auto answer = property(found->reference, kAtspiAccessible, QStringLiteral("Parent"));
        if (!answer)
            return std::unexpected(answer.error());
        const auto parent = AtspiAnswers::reference(*answer);
        if (!parent || parent->path == kAtspiNullPath || parent->bus != found->reference.bus)
            return std::unexpected(AccessibilityError::NoValue);
        return AccessibilityValue(this->element(*parent, found->pid));
    }
    if (attribute == ax::kPosition || attribute == ax::kSize) {
        const auto rect = extents(*found);
        if (!rect)
            return std::unexpected(rect.error());
        const double scale = m_options.pixelsPerPoint > 0 ? m_options.pixelsPerPoint : 1.0;
        const QRectF points(QPointF(rect->topLeft()) / scale, QSizeF(rect->size()) / scale);
        return attribute == ax::kPosition ? AccessibilityValue(points.topLeft()) : AccessibilityValue(points.size());
    }
    if (attribute == ax::kEnabled) {
        const auto mask = states(*found);
        if (!mask)
            return std::unexpected(mask.error());
        return AccessibilityValue(atspiHasState(*mask, StateEnabled) || atspiHasState(*mask, StateSensitive));
    }
    if (attribute == ax::kFocused)
        return state(StateFocused);
    if (attribute == ax::kSelected)
        return state(StateSelected);
    if (attribute == ax::kValue) {
        if (*kind == RolePasswordText)
            return std::unexpected(AccessibilityError::NoValue); // never read
        if (atspiIsTextField(*kind))
            return textValue(*found);
        if (atspiIsRange(*kind))
            return rangeValue(*found, QStringLiteral("CurrentValue"));
        if (*kind == RolePageTab)
            return state(StateSelected);
        if (atspiIsCheckable(*kind))
            return state(StateChecked);
        if (axRoleName == ax::kStaticText)
            return textProperty(QStringLiteral("Name"));
        return std::unexpected(AccessibilityError::AttributeUnsupported);
    }
    if ((attribute == kAtspiMinValue || attribute == kAtspiMaxValue) && atspiIsRange(*kind))
        return rangeValue(*found, attribute == kAtspiMinValue ? QStringLiteral("MinimumValue") : QStringLiteral("MaximumValue"));
    if (attribute == ax::kMinimized && atspiIsWindowRole(*kind))
        return state(StateIconified);
    if (attribute == kAtspiTabs && *kind == RolePageTabList)
        return filteredChildren([](quint32 childRole) { return childRole == RolePageTab; });
    if (attribute == ax::kWindows && *kind == RoleApplication)
        return filteredChildren(atspiIsWindowRole);
    if (attribute == kAtspiMenuBar && (*kind == RoleApplication || atspiIsWindowRole(*kind))) {
        if (const auto bar = findMenuBar(element))
            return AccessibilityValue(*bar);
        return std::unexpected(AccessibilityError::NoValue);
    }
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::expected<QStringList, AccessibilityError> AtspiAccessibility::attributeNames(const AccessibilityElement& element) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->attributeNames(element) : std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return QStringList{ax::kRole, ax::kEnabled, ax::kParent, ax::kChildren};
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    QStringList names{ax::kRole,     kAtspiRoleDescription, ax::kTitle,    ax::kDescription, ax::kIdentifier, ax::kChildren,
                      ax::kParent,   ax::kPosition,         ax::kSize,     ax::kEnabled,     ax::kFocused,    ax::kSelected};
    if (!axRole(*kind).second.isEmpty())
        names << ax::kSubrole;
    if (*kind == RolePageTab || atspiIsCheckable(*kind) || axRole(*kind).first == ax::kStaticText || atspiIsTextField(*kind))
        names << ax::kValue;
    if (atspiIsRange(*kind))
        names << ax::kValue << kAtspiMinValue << kAtspiMaxValue;
    if (*kind == RolePageTabList)
        names << kAtspiTabs;
    if (*kind == RoleApplication)
        names << ax::kWindows << kAtspiMenuBar;
    if (atspiIsWindowRole(*kind))
        names << ax::kMinimized << kAtspiMenuBar;
    return names;
}

std::expected<bool, AccessibilityError> AtspiAccessibility::isAttributeSettable(const AccessibilityElement& element,
                                                                               const QString& attribute) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->isAttributeSettable(element, attribute) : std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return false;
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    if (attribute == ax::kSelected || attribute == ax::kValue)
        return *kind == RolePageTab;
    if (attribute == ax::kFocused) {
        const auto mask = states(*found);
        if (!mask)
            return std::unexpected(mask.error());
        return atspiHasState(*mask, StateFocusable);
    }
    return false;
}

std::expected<void, AccessibilityError> AtspiAccessibility::setAttribute(const AccessibilityElement& element, const QString& attribute,
                                                                        const AccessibilityValue& value)
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->setAttribute(element, attribute, value) : std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return std::unexpected(AccessibilityError::AttributeUnsupported);
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    const auto flag = value.toBool();
    if ((attribute == ax::kSelected || attribute == ax::kValue) && *kind == RolePageTab) {
        if (!flag)
            return std::unexpected(AccessibilityError::IllegalArgument);
        if (!*flag)
            return {}; // a tab is unselected by selecting another
        return selectTab(*found);
    }
    if (attribute == ax::kFocused) {
        if (!flag)
            return std::unexpected(AccessibilityError::IllegalArgument);
        if (!*flag)
            return {};
        const auto answer = call(found->reference, kAtspiComponent, QStringLiteral("GrabFocus"));
        if (!answer)
            return std::unexpected(answer.error());
        return AtspiAnswers::boolean(*answer).value_or(false) ? std::expected<void, AccessibilityError>()
                                                               : std::unexpected(AccessibilityError::CannotComplete);
    }
    return std::unexpected(AccessibilityError::AttributeUnsupported);
}

std::expected<QStringList, AccessibilityError> AtspiAccessibility::actionNames(const AccessibilityElement& element) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->actionNames(element) : std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return QStringList{};
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    const auto actions = atspiActions(*found);
    if (!actions)
        return std::unexpected(actions.error());
    QStringList names;
    for (const AtspiAction& action : *actions) {
        const QString name = axAction(action.name);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (pressActionIndex(*actions) && !names.contains(ax::kPress))
        names.prepend(ax::kPress);
    if (*kind == RolePageTab && !names.contains(ax::kPress))
        names << ax::kPress; // through the tab list's selection
    return names;
}

std::expected<void, AccessibilityError> AtspiAccessibility::performAction(const AccessibilityElement& element, const QString& action)
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->performAction(element, action) : std::unexpected(AccessibilityError::InvalidElement);
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    if (found->menuList)
        return std::unexpected(AccessibilityError::ActionUnsupported);
    const auto kind = role(element, *found);
    if (!kind)
        return std::unexpected(kind.error());
    if (action == ax::kPress && *kind == RolePageTab)
        return selectTab(*found);
    return doAction(*found, action);
}

std::optional<qsizetype> AtspiAccessibility::pressActionIndex(const QList<AtspiAction>& actions)
{
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (axAction(actions[i].name) == ax::kPress)
            return i;
    }
    // Toolkits that leave their one action unnamed ("", ";;"): a press runs the first.
    if (!actions.isEmpty()
        && std::none_of(actions.front().name.cbegin(), actions.front().name.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        return 0;
    return std::nullopt;
}

std::expected<void, AccessibilityError> AtspiAccessibility::doAction(const Entry& entry, const QString& action) const
{
    const auto actions = atspiActions(entry);
    if (!actions)
        return std::unexpected(actions.error());
    std::optional<qsizetype> index;
    if (action == ax::kPress) {
        index = pressActionIndex(*actions);
    } else {
        for (qsizetype i = 0; i < actions->size() && !index; ++i) {
            if (axAction((*actions)[i].name) == action)
                index = i;
        }
    }
    if (!index)
        return std::unexpected(AccessibilityError::ActionUnsupported);
    const auto done = call(entry.reference, kAtspiAction, QStringLiteral("DoAction"), {qint32(*index)});
    if (!done)
        return std::unexpected(done.error() == AccessibilityError::AttributeUnsupported ? AccessibilityError::ActionUnsupported
                                                                                        : done.error());
    return AtspiAnswers::boolean(*done).value_or(false) ? std::expected<void, AccessibilityError>()
                                                         : std::unexpected(AccessibilityError::CannotComplete);
}

std::expected<void, AccessibilityError> AtspiAccessibility::selectTab(const Entry& entry) const
{
    // The tab list's selection where it offers one, else the tab's own action.
    const auto selected = selectInParent(entry);
    if (selected || (selected.error() != AccessibilityError::ActionUnsupported && selected.error() != AccessibilityError::Failure))
        return selected;
    const auto pressed = doAction(entry, ax::kPress);
    if (!pressed && pressed.error() == AccessibilityError::ActionUnsupported)
        return selected;
    return pressed;
}

std::expected<void, AccessibilityError> AtspiAccessibility::setMessagingTimeout(const AccessibilityElement& element, Duration timeout)
{
    const Duration bounded = std::clamp(timeout, kAtspiShortestTimeout, kAtspiLongestTimeout);
    if (!isOwn(element)) {
        if (m_fallback && element == m_fallback->systemWideElement()) {
            QMutexLocker lock(&m_mutex);
            m_defaultTimeout = bounded;
        }
        return m_fallback ? m_fallback->setMessagingTimeout(element, timeout) : std::unexpected(AccessibilityError::InvalidElement);
    }
    const auto found = entry(element);
    if (!found)
        return std::unexpected(AccessibilityError::InvalidElement);
    QMutexLocker lock(&m_mutex);
    if (m_pidByBus.contains(found->reference.bus))
        m_timeouts.insert(found->reference.bus, bounded);
    return {};
}

std::optional<std::expected<quint32, AccessibilityError>> AtspiAccessibility::windowNumber(const AccessibilityElement& window) const
{
    if (!isOwn(window))
        return m_fallback ? m_fallback->windowNumber(window) : std::nullopt;
    // The window manager's element of the window has the number.
    return std::expected<quint32, AccessibilityError>(std::unexpected(AccessibilityError::AttributeUnsupported));
}

std::optional<AccessibilityElement> AtspiAccessibility::remoteWindowElement(qint32 pid, quint32 windowNumber, Duration budget) const
{
    return m_fallback ? m_fallback->remoteWindowElement(pid, windowNumber, budget) : std::nullopt;
}

std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> AtspiAccessibility::createObserver(qint32 pid)
{
    if (!knowsApplication(pid)) {
        if (m_fallback)
            return m_fallback->createObserver(pid);
        return std::unexpected(AccessibilityError::NotificationUnsupported);
    }
    return std::unique_ptr<AccessibilityObserver>(std::make_unique<AtspiObserver>(pid, m_hub, this));
}

bool AtspiAccessibility::hasRemoteTokenElements() const
{
    return m_fallback && m_fallback->hasRemoteTokenElements();
}

std::optional<AccessibilityElement> AtspiAccessibility::elementForRemoteToken(const QByteArray& token) const
{
    return m_fallback ? m_fallback->elementForRemoteToken(token) : std::nullopt;
}

std::optional<AccessibilityElement> AtspiAccessibility::windowContent(qint32 pid, quint32 windowNumber, const QString& title,
                                                                      const QRect& frame) const
{
    Q_UNUSED(windowNumber);
    const auto bus = busOf(pid);
    if (!bus)
        return std::nullopt;
    const AccessibilityElement application = element({*bus, kAtspiRootPath}, pid);
    const auto applicationEntry = entry(application);
    if (!applicationEntry)
        return std::nullopt;
    const auto all = children(*applicationEntry);
    if (!all)
        return std::nullopt;
    struct Candidate {
        AccessibilityElement element;
        Entry entry;
        QString name;
    };
    QList<Candidate> candidates;
    for (const AccessibilityElement& child : *all) {
        const auto childEntry = entry(child);
        if (!childEntry)
            continue;
        const auto childRole = role(child, *childEntry);
        if (!childRole)
            return std::nullopt; // a silent application shows nothing, at once
        if (!atspiIsWindowRole(*childRole))
            continue;
        const auto name = property(childEntry->reference, kAtspiAccessible, QStringLiteral("Name"));
        if (!name)
            return std::nullopt;
        candidates.append({child, *childEntry, AtspiAnswers::text(*name).value_or(QString())});
    }
    QList<const Candidate*> named;
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (!title.isEmpty() && candidate.name == title)
            named.append(&candidate);
    }
    if (named.size() == 1)
        return named.front()->element;
    if (candidates.size() == 1)
        return candidates.front().element;
    // Same titles, or none: the window whose content lies inside the frame.
    for (const Candidate* candidate : named.isEmpty() ? QList<const Candidate*>() : named) {
        const auto rect = extents(candidate->entry);
        if (rect && frame.contains(rect->center()))
            return candidate->element;
    }
    if (named.isEmpty()) {
        for (const Candidate& candidate : std::as_const(candidates)) {
            const auto rect = extents(candidate.entry);
            if (rect && frame.contains(rect->center()))
                return candidate.element;
        }
    }
    return std::nullopt;
}

void AtspiAccessibility::setWindowElementResolver(WindowElementResolver resolver)
{
    QMutexLocker lock(&m_mutex);
    m_resolver = std::move(resolver);
}

} // namespace quaymark::platform
