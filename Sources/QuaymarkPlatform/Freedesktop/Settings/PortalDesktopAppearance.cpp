#include "Freedesktop/Settings/PortalDesktopAppearance.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quaymark::platform {

namespace {

QVariant opened(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<uint> unsignedValue(const QVariant& value)
{
    if (!isNumber(value))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    return static_cast<uint>(number);
}

std::optional<bool> boolValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    // Desktops that keep their settings as text.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<double> doubleValue(const QVariant& value)
{
    if (!isNumber(value) && value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QColor> colorValue(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentSignature() != QLatin1String("(ddd)"))
        return std::nullopt;
    double red = -1, green = -1, blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    for (double component : {red, green, blue}) {
        if (!(component >= 0 && component <= 1))
            return std::nullopt;
    }
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

template <typename T>
bool assign(std::optional<T>& field, const std::optional<T>& next)
{
    if (field == next)
        return false;
    field = next;
    return true;
}

QString keyName(const QString& ns, const QString& key)
{
    return ns + u'\n' + key;
}

} // namespace

QList<std::pair<QString, QString>> PortalAppearanceSettings::keys()
{
    return {
        {appearanceNamespace, QStringLiteral("color-scheme")},
        {appearanceNamespace, QStringLiteral("reduced-motion")},
        {appearanceNamespace, QStringLiteral("contrast")},
        {appearanceNamespace, QStringLiteral("accent-color")},
        {gnomeInterfaceNamespace, QStringLiteral("enable-animations")},
        {kdeGlobalsNamespace, QStringLiteral("AnimationDurationFactor")},
    };
}

bool PortalAppearanceSettings::take(const QString& ns, const QString& key, const QVariant& raw)
{
    const QVariant value = opened(raw);
    if (ns == appearanceNamespace) {
        if (key == QLatin1String("color-scheme"))
            return assign(colorScheme, unsignedValue(value));
        if (key == QLatin1String("reduced-motion"))
            return assign(reducedMotion, unsignedValue(value));
        if (key == QLatin1String("contrast"))
            return assign(contrast, unsignedValue(value));
        if (key == QLatin1String("accent-color"))
            return assign(accentColor, colorValue(value));
    } else if (ns == gnomeInterfaceNamespace && key == QLatin1String("enable-animations")) {
        return assign(enableAnimations, boolValue(value));
    } else if (ns == kdeGlobalsNamespace && key == QLatin1String("AnimationDurationFactor")) {
        return assign(animationDurationFactor, doubleValue(value));
    }
    return false;
}

AppearancePreferences PortalAppearanceSettings::preferences() const
{
    AppearancePreferences result;
    if (colorScheme == 1u)
        result.colorScheme = ColorScheme::Dark;
    else if (colorScheme == 2u)
        result.colorScheme = ColorScheme::Light;
    if (reducedMotion || enableAnimations || animationDurationFactor) {
        result.reducesMotion = reducedMotion == 1u || enableAnimations == false
                               || (animationDurationFactor && *animationDurationFactor <= 0);
    }
    if (contrast)
        result.increasesContrast = *contrast == 1u;
    result.accentColor = accentColor;
    return result;
}

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection connection, std::shared_ptr<DesktopAppearance> fallback,
                                                 QObject* parent)
    : DesktopAppearance(parent), m_connection(std::move(connection)), m_fallback(std::move(fallback))
{
    if (m_fallback) {
        m_fallbackScheme = m_fallback->preferences().colorScheme;
        connect(m_fallback.get(), &DesktopAppearance::changed, this, &PortalDesktopAppearance::fallbackChanged);
    }
    m_announced = preferences();
    if (!m_connection.isConnected())
        return;
    // The slot is found by its signature: the variant's type must be known by name first.
    qRegisterMetaType<QDBusVariant>();
    m_connection.connect(service, objectPath, interface, QStringLiteral("SettingChanged"), this,
                         SLOT(settingChanged(QString,QString,QDBusVariant)));
    for (const auto& [ns, key] : PortalAppearanceSettings::keys())
        read(ns, key, QStringLiteral("ReadOne"));
}

void PortalDesktopAppearance::takeWrittenColorScheme(ColorScheme scheme)
{
    m_written = scheme;
    announceIfChanged();
}

AppearancePreferences PortalDesktopAppearance::preferences() const
{
    AppearancePreferences result = m_settings.preferences();
    if (result.colorScheme == ColorScheme::Unknown)
        result.colorScheme = m_written;
    if (!m_fallback)
        return result;
    const AppearancePreferences other = m_fallback->preferences();
    if (result.colorScheme == ColorScheme::Unknown)
        result.colorScheme = other.colorScheme;
    if (!result.reducesMotion)
        result.reducesMotion = other.reducesMotion;
    if (!result.increasesContrast)
        result.increasesContrast = other.increasesContrast;
    if (!result.accentColor)
        result.accentColor = other.accentColor;
    return result;
}

void PortalDesktopAppearance::settingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    m_signalledKeys.insert(keyName(ns, key));
    // The desktop changed its scheme, whoever did: that counts over what the program wrote, and
    // no preference is the desktop's default, light.
    if (ns == PortalAppearanceSettings::appearanceNamespace && key == QLatin1String("color-scheme"))
        if (const std::optional<uint> scheme = unsignedValue(opened(value.variant())))
            m_written = *scheme == 1u ? ColorScheme::Dark : ColorScheme::Light;
    take(ns, key, value.variant());
    announceIfChanged();
}

void PortalDesktopAppearance::fallbackChanged()
{
    // The desktop's own settings changed their scheme after the program wrote one: theirs counts.
    const ColorScheme before = std::exchange(m_fallbackScheme, m_fallback->preferences().colorScheme);
    if (m_fallbackScheme != before && m_fallbackScheme != ColorScheme::Unknown)
        m_written = ColorScheme::Unknown;
    announceIfChanged();
}

void PortalDesktopAppearance::read(const QString& ns, const QString& key, const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    message << ns << key;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, kReadTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Portals before version 2 only know Read, which wraps the value once more.
            if (method == QLatin1String("ReadOne") && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                read(ns, key, QStringLiteral("Read"));
            return;
        }
        if (reply.arguments().isEmpty() || m_signalledKeys.contains(keyName(ns, key)))
            return;
        take(ns, key, reply.arguments().first());
    });
}

void PortalDesktopAppearance::take(const QString& ns, const QString& key, const QVariant& value)
{
    if (m_settings.take(ns, key, value))
        announceIfChanged();
}

void PortalDesktopAppearance::announceIfChanged()
{
    const AppearancePreferences next = preferences();
    if (next == m_announced)
        return;
    m_announced = next;
    Q_EMIT changed();
}

} // namespace quaymark::platform
