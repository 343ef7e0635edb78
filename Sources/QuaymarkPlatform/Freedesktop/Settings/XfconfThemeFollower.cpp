#include "Freedesktop/Settings/XfconfThemeFollower.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace quaymark::platform {

namespace {

std::optional<QString> themeName(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString name = value.toString();
    if (name.isEmpty() || name.size() > XfconfThemeFollower::maximumNameLength)
        return std::nullopt;
    return name;
}

} // namespace

XfconfThemeFollower::XfconfThemeFollower(QDBusConnection connection, bool startsXfconf, std::shared_ptr<DesktopAppearance> fallback,
                                         QObject* parent)
    : DesktopAppearance(parent), m_connection(std::move(connection)), m_fallback(std::move(fallback))
{
    if (m_fallback)
        connect(m_fallback.get(), &DesktopAppearance::changed, this, &DesktopAppearance::changed);
    if (!m_connection.isConnected())
        return;
    qRegisterMetaType<QDBusVariant>();
    m_connection.connect(service, objectPath, interface, QStringLiteral("PropertyChanged"), this,
                         SLOT(propertyChanged(QString,QString,QDBusVariant)));
    m_connection.connect(service, objectPath, interface, QStringLiteral("PropertyRemoved"), this,
                         SLOT(propertyRemoved(QString,QString)));
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("GetProperty"));
    message << channel << themeProperty;
    message.setAutoStartService(startsXfconf);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, kReadTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (m_told || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        take(themeName(reply.arguments().constFirst()));
    });
}

ColorScheme XfconfThemeFollower::schemeOf(const QString& theme)
{
    if (theme.isEmpty())
        return ColorScheme::Unknown;
    return theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ? ColorScheme::Dark : ColorScheme::Light;
}

AppearancePreferences XfconfThemeFollower::preferences() const
{
    AppearancePreferences result = m_fallback ? m_fallback->preferences() : AppearancePreferences{};
    if (m_theme && schemeOf(*m_theme) != ColorScheme::Unknown)
        result.colorScheme = schemeOf(*m_theme);
    return result;
}

void XfconfThemeFollower::propertyChanged(const QString& changedChannel, const QString& property, const QDBusVariant& value)
{
    if (changedChannel != channel || property != themeProperty)
        return;
    m_told = true;
    take(themeName(value.variant()));
}

void XfconfThemeFollower::propertyRemoved(const QString& changedChannel, const QString& property)
{
    if (changedChannel != channel || property != themeProperty)
        return;
    m_told = true;
    take(std::nullopt);
}

void XfconfThemeFollower::take(const std::optional<QString>& theme)
{
    const AppearancePreferences before = preferences();
    m_theme = theme;
    if (preferences() != before)
        Q_EMIT changed();
}

} // namespace quaymark::platform
