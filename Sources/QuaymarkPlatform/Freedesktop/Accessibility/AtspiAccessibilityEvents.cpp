// The AT-SPI backend: observers and the events delivered to them.

#include "Freedesktop/Accessibility/AtspiAccessibilityDetail.hpp"

namespace quaymark::platform {

using namespace atspi_detail;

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
                                             ax::kLoadComplete,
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

    std::optional<QString> notifiedName() const override { return m_notifiedName; }

    void emitNotified(const AccessibilityElement& element, const QString& notification, const std::optional<QString>& name)
    {
        m_notifiedName = notification == ax::kTitleChanged ? name : std::nullopt;
        Q_EMIT notified(element, notification);
        m_notifiedName.reset();
    }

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
    std::optional<QString> m_notifiedName;
};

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
    if (event.interface == QLatin1String("Document"))
        return event.member == QLatin1String("LoadComplete") ? QStringList{ax::kLoadComplete} : QStringList{};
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
    m_eventsHeard.fetch_add(1);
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
            deliver(pid, subject, sourceElement.token, notification, event->text);
        return;
    }
    const auto send = [this, pid, sourceElement, notifications](const AccessibilityElement& about) {
        for (const QString& notification : notifications)
            deliver(pid, about.isNull() ? sourceElement : about, sourceElement.token, notification, std::nullopt);
    };
    // A window is named by the window manager's element for it, once its title is known.
    auto ask = QDBusMessage::createMethodCall(source.bus, source.path, kAtspiProperties, QStringLiteral("Get"));
    ask.setArguments({kAtspiAccessible, QStringLiteral("Name")});
    const QDBusConnection bus = connection();
    atspiWhenAnswered(this, bus.asyncCall(ask, int(m_options.callTimeout.count())),
                      [send, resolver, pid](const QDBusMessage& reply) {
                          const auto value = atspiFirstArgument(reply);
                          const auto title = value ? AtspiAnswers::text(*value) : std::nullopt;
                          const auto window = title ? resolver(pid, *title, QRect()) : std::nullopt;
                          send(window.value_or(AccessibilityElement{}));
                      });
}

void AtspiAccessibility::deliver(qint32 pid, const AccessibilityElement& element, quint64 source, const QString& notification,
                                 const std::optional<QString>& name)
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
            QMetaObject::invokeMethod(observer.data(), [observer, element, notification, name] {
                if (observer)
                    observer->emitNotified(element, notification, name);
            });
    }
}

std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> AtspiAccessibility::createObserver(qint32 pid)
{
    if (!knowsApplication(pid)) {
        return std::unexpected(AccessibilityError::NotificationUnsupported);
    }
    return std::unique_ptr<AccessibilityObserver>(std::make_unique<AtspiObserver>(pid, m_hub, this));
}

} // namespace quaymark::platform
