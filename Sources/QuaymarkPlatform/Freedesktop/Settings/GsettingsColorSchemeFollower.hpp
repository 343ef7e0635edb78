#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace quaymark::platform {

// GNOME's interface keys for light and dark (org.gnome.desktop.interface color-scheme, and
// gtk-theme, whose "-dark" theme stands for dark where the scheme is 'default'): read once at
// start (`gsettings get`, without blocking), then followed as the desktop's programs change them
// through `gsettings monitor` (the settings' own change notices; nothing is asked on a timer).
// Once a key is known, its scheme counts ('prefer-dark' or a dark theme dark, the rest light);
// until then the fallback's does, and the fallback gives the rest. The monitor is long-running by
// design: it lives as long as this object; one that ends is started again a few times, a moment
// apart, then left. Main thread.
class GsettingsColorSchemeFollower final : public DesktopAppearance {
    Q_OBJECT
public:
    struct Options {
        QString gsettings = QStringLiteral("gsettings");
        // The tool's environment ("NAME=value": gsettings' backend); none: the program's own.
        std::optional<QStringList> environment;
    };
    static inline const QString schema = QStringLiteral("org.gnome.desktop.interface");
    static constexpr const char* key = "color-scheme";
    static constexpr const char* themeKey = "gtk-theme";
    // Starts of the monitor after the first one that ended.
    static constexpr int maximumRestarts = 3;

    explicit GsettingsColorSchemeFollower(Options options, std::shared_ptr<DesktopAppearance> fallback = {},
                                          QObject* parent = nullptr);
    ~GsettingsColorSchemeFollower() override;

    AppearancePreferences preferences() const override;
    // The program's own write is the fallback's to take: the keys' monitor tells this one's.
    void takeWrittenColorScheme(ColorScheme scheme) override
    {
        if (m_fallback)
            m_fallback->takeWrittenColorScheme(scheme);
    }
    // The scheme a value of the colour scheme key stands for.
    static ColorScheme schemeOf(const QString& value);
    // The scheme both keys stand for together; unknown while neither is known.
    static ColorScheme schemeOf(const std::optional<QString>& colorScheme, const std::optional<QString>& theme);
    // Whether the monitor runs (the tool is there and answers for the keys).
    bool isFollowing() const;

private:
    void start();
    void readStart(const char* name);
    void readLines();
    void ended();
    void take(const QString& name, const QString& value);

    Options m_options;
    std::shared_ptr<DesktopAppearance> m_fallback;
    QProcess* m_monitor = nullptr;
    QList<QProcess*> m_readers; // the reads at start still running
    QByteArray m_pending; // a line not yet ended, bounded
    int m_restarts = 0;
    QHash<QString, QString> m_values; // by key, as last read or told
    QSet<QString> m_monitored;        // keys the monitor told of: a read at start is older
    ColorScheme m_scheme = ColorScheme::Unknown;
};

} // namespace quaymark::platform
