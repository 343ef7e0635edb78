#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

namespace quaymark::platform {

// GNOME's colour scheme key (org.gnome.desktop.interface color-scheme) followed as the desktop's
// programs change it, through `gsettings monitor` (the settings' own change notices; nothing is
// asked on a timer). Once the key changed, its scheme counts ('prefer-dark' dark, 'prefer-light'
// and 'default' light); until then the fallback's does, and the fallback gives the rest. The
// monitor is long-running by design: it lives as long as this object; one that ends is started
// again a few times, a moment apart, then left. Main thread.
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
    // Starts of the monitor after the first one that ended.
    static constexpr int maximumRestarts = 3;

    explicit GsettingsColorSchemeFollower(Options options, std::shared_ptr<DesktopAppearance> fallback = {},
                                          QObject* parent = nullptr);
    ~GsettingsColorSchemeFollower() override;

    AppearancePreferences preferences() const override;
    // The scheme a value of the key stands for.
    static ColorScheme schemeOf(const QString& value);
    // Whether the monitor runs (the tool is there and answers for the key).
    bool isFollowing() const;

private:
    void start();
    void readLines();
    void ended();

    Options m_options;
    std::shared_ptr<DesktopAppearance> m_fallback;
    QProcess* m_monitor = nullptr;
    QByteArray m_pending; // a line not yet ended, bounded
    int m_restarts = 0;
    ColorScheme m_changed = ColorScheme::Unknown;
};

} // namespace quaymark::platform
