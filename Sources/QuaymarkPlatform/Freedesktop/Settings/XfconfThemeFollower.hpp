#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark::platform {

// Xfce's widget theme (the xsettings channel's /Net/ThemeName in xfconf, on the session bus): read
// once at start without blocking, then followed through xfconf's PropertyChanged signal. A theme
// named "...-dark" is dark, any other light; until one is known the fallback's scheme counts, and
// the fallback gives the rest. Xfconf is started for the read only where the session is Xfce's;
// elsewhere only a running one answers. Main thread.
class XfconfThemeFollower final : public DesktopAppearance {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.xfce.Xfconf");
    static inline const QString objectPath = QStringLiteral("/org/xfce/Xfconf");
    static inline const QString interface = QStringLiteral("org.xfce.Xfconf");
    static inline const QString channel = QStringLiteral("xsettings");
    static inline const QString themeProperty = QStringLiteral("/Net/ThemeName");
    static constexpr int kReadTimeoutMilliseconds = 5000;
    // Longer names are no theme's.
    static constexpr qsizetype maximumNameLength = 255;

    XfconfThemeFollower(QDBusConnection connection, bool startsXfconf, std::shared_ptr<DesktopAppearance> fallback = {},
                        QObject* parent = nullptr);

    AppearancePreferences preferences() const override;
    // The program's own write is the fallback's to take.
    void takeWrittenColorScheme(ColorScheme scheme) override
    {
        if (m_fallback)
            m_fallback->takeWrittenColorScheme(scheme);
    }
    // The scheme a theme name stands for; unknown for a name no theme has.
    static ColorScheme schemeOf(const QString& theme);
    // The theme as last read or told; none while unknown.
    const std::optional<QString>& theme() const { return m_theme; }

private Q_SLOTS:
    void propertyChanged(const QString& channel, const QString& property, const QDBusVariant& value);
    void propertyRemoved(const QString& channel, const QString& property);

private:
    void take(const std::optional<QString>& theme);

    QDBusConnection m_connection;
    std::shared_ptr<DesktopAppearance> m_fallback;
    std::optional<QString> m_theme;
    bool m_told = false; // a change was told: the read at start is older
};

} // namespace quaymark::platform
