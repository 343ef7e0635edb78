#include "Freedesktop/Accessibility/AtspiAccessibilitySwitch.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Accessibility/AtspiAnswers.hpp"
#include "Freedesktop/Settings/GnomeAnimationsSetting.hpp"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

namespace quaymark::platform {

namespace {

const QString kSwitchService = QStringLiteral("org.a11y.Bus");
const QString kSwitchPath = QStringLiteral("/org/a11y/bus");
const QString kSwitchStatus = QStringLiteral("org.a11y.Status");
const QString kSwitchProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kSwitchIsEnabled = QStringLiteral("IsEnabled");

std::optional<QByteArray> switchGsettings(const AtspiAccessibilitySwitch::Options& options, const QStringList& arguments)
{
    ProcessRequest request;
    request.program = options.gsettings;
    request.arguments = arguments;
    request.environment = options.environment;
    request.timeout = options.timeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    return result->standardOutput;
}

} // namespace

AtspiAccessibilitySwitch::AtspiAccessibilitySwitch(QDBusConnection sessionBus, Options options)
    : m_sessionBus(std::move(sessionBus)), m_options(std::move(options))
{
}

AtspiAccessibilitySwitch::~AtspiAccessibilitySwitch()
{
    *m_alive = false;
}

void AtspiAccessibilitySwitch::start()
{
    if (m_sessionBus.isConnected())
        m_sessionBus.connect(kSwitchService, kSwitchPath, kSwitchProperties, QStringLiteral("PropertiesChanged"), this,
                             SLOT(onPropertiesChanged(QDBusMessage)));
    readBus();
    readGnome();
}

std::optional<bool> AtspiAccessibilitySwitch::isOn() const
{
    if (m_bus.value_or(false) || m_gnome.value_or(false))
        return true;
    if (!m_bus && !m_gnome)
        return std::nullopt;
    return false;
}

void AtspiAccessibilitySwitch::set(std::optional<bool>& which, std::optional<bool> value)
{
    if (which == value)
        return;
    const auto before = isOn();
    which = value;
    if (isOn() != before)
        Q_EMIT changed();
}

void AtspiAccessibilitySwitch::readBus()
{
    if (!m_sessionBus.isConnected())
        return;
    auto get = QDBusMessage::createMethodCall(kSwitchService, kSwitchPath, kSwitchProperties, QStringLiteral("Get"));
    get.setArguments({kSwitchStatus, kSwitchIsEnabled});
    const int generation = ++m_busGeneration;
    auto* watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(get, int(m_options.timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A later read or change signal is newer than this answer.
        if (generation != m_busGeneration)
            return;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return; // no bus launcher: the key alone says
        const auto value = AtspiAnswers::read(reply.arguments().front());
        if (const auto enabled = value ? AtspiAnswers::boolean(*value) : std::nullopt)
            set(m_bus, *enabled);
    });
}

void AtspiAccessibilitySwitch::readGnome()
{
    const int generation = ++m_gnomeGeneration;
    const QPointer<AtspiAccessibilitySwitch> self(this);
    SerialQueue::runConcurrently([self, generation, options = m_options, alive = m_alive] {
        const auto output = switchGsettings(options, {QStringLiteral("get"), gnomeSchema, gnomeKey});
        // A missing schema or key (no GNOME): no answer from the key.
        const std::optional<bool> value = output ? GnomeAnimationsSetting::parse(*output) : std::nullopt;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, value, alive] {
                if (!*alive || !self || generation != self->m_gnomeGeneration)
                    return;
                self->set(self->m_gnome, value);
            },
            Qt::QueuedConnection);
    });
}

void AtspiAccessibilitySwitch::onPropertiesChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.front().toString() != kSwitchStatus)
        return;
    const auto changed = AtspiAnswers::read(arguments.at(1));
    if (!changed || changed->kind != AtspiWireValue::Kind::Map)
        return;
    for (qsizetype i = 0; i + 1 < changed->items.size(); i += 2) {
        if (AtspiAnswers::text(changed->items[i]) != kSwitchIsEnabled)
            continue;
        if (const auto enabled = AtspiAnswers::boolean(changed->items[i + 1])) {
            ++m_busGeneration;
            set(m_bus, *enabled);
            // The launcher keeps the key and IsEnabled together where it can; the key is read again.
            readGnome();
        }
    }
}

void AtspiAccessibilitySwitch::turnOn()
{
    if (m_sessionBus.isConnected()) {
        auto put = QDBusMessage::createMethodCall(kSwitchService, kSwitchPath, kSwitchProperties, QStringLiteral("Set"));
        put.setArguments({kSwitchStatus, kSwitchIsEnabled, QVariant::fromValue(QDBusVariant(true))});
        auto* watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(put, int(m_options.timeout.count())), this);
        // The answer is read back rather than assumed.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            readBus();
        });
    }
    const QPointer<AtspiAccessibilitySwitch> self(this);
    SerialQueue::runConcurrently([self, options = m_options, alive = m_alive] {
        // Only where the key exists; the tool refuses otherwise.
        (void)switchGsettings(options, {QStringLiteral("set"), gnomeSchema, gnomeKey, QStringLiteral("true")});
        // Read after the write: a read begun meanwhile may have seen the old value.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive] {
                if (*alive && self)
                    self->readGnome();
            },
            Qt::QueuedConnection);
    });
}

} // namespace quaymark::platform
