#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace quaymark::platform {

// The appearance keys of the freedesktop settings portal, and the desktops' own keys it passes
// on, as far as they have been read.
struct PortalAppearanceSettings {
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kdeGlobalsNamespace = QStringLiteral("org.kde.kdeglobals.KDE");

    std::optional<uint> colorScheme;   // 0 no preference, 1 prefer dark, 2 prefer light
    std::optional<uint> reducedMotion; // 0 no preference, 1 reduced
    std::optional<uint> contrast;      // 0 no preference, 1 higher
    std::optional<QColor> accentColor; // sRGB; components outside 0...1 mean none
    std::optional<bool> enableAnimations;          // GNOME's animation switch
    std::optional<double> animationDurationFactor; // KDE's; 0 turns animations off

    bool operator==(const PortalAppearanceSettings& other) const = default;

    // Every (namespace, key) read, in reading order.
    static QList<std::pair<QString, QString>> keys();
    // Takes the value the portal gave for a key (variants inside variants are opened); a value
    // of the wrong type forgets the key. False when nothing changed or the key is not ours.
    bool take(const QString& ns, const QString& key, const QVariant& value);
    // Any of the motion keys asks for less motion; unknown while none of them is known.
    AppearancePreferences preferences() const;
};

// The desktop's appearance from the settings portal (org.freedesktop.portal.Settings on the
// session bus): read once at construction without blocking (ReadOne, Read on portals that lack
// it), then kept current by its SettingChanged signal. What the portal does not answer, or
// answers with "no preference", comes from the fallback; a change of the scheme the portal or the
// fallback tells counts over the one the program wrote. Main thread.
class PortalDesktopAppearance final : public DesktopAppearance {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static constexpr int kReadTimeoutMilliseconds = 5000;

    explicit PortalDesktopAppearance(QDBusConnection connection, std::shared_ptr<DesktopAppearance> fallback = {},
                                     QObject* parent = nullptr);

    AppearancePreferences preferences() const override;
    // Counts while the portal says nothing of light or dark (none runs): the panel follows the
    // desktop key the program wrote, as the desktop's other programs do.
    void takeWrittenColorScheme(ColorScheme scheme) override;
    // The portal's own answers so far.
    const PortalAppearanceSettings& portalSettings() const { return m_settings; }

private Q_SLOTS:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void fallbackChanged();
    void read(const QString& ns, const QString& key, const QString& method);
    void take(const QString& ns, const QString& key, const QVariant& value);
    void announceIfChanged();

    QDBusConnection m_connection;
    std::shared_ptr<DesktopAppearance> m_fallback;
    PortalAppearanceSettings m_settings;
    // Keys the change signal has told of: a read answer arriving after it is older.
    QSet<QString> m_signalledKeys;
    AppearancePreferences m_announced;
    // The scheme the program wrote, or the one a change of the portal's told since.
    ColorScheme m_written = ColorScheme::Unknown;
    ColorScheme m_fallbackScheme = ColorScheme::Unknown; // as the fallback last said
};

} // namespace quaymark::platform
