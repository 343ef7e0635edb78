#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/AccessibilitySwitch.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark::platform {

// The session's assistive-technology switch: the AT-SPI bus launcher's org.a11y.Status IsEnabled
// (org.a11y.Bus /org/a11y/bus on the session bus) and, where GNOME's schema exists, its
// toolkit-accessibility key. On when either is; outside changes of IsEnabled are followed and
// each one reads the key again. turnOn() sets both. Browsers read it when they start. Calls on
// the bus are asynchronous and gsettings runs on a worker with a time-out; main thread.
class AtspiAccessibilitySwitch final : public AccessibilitySwitch {
    Q_OBJECT
public:
    struct Options {
        QString gsettings = QStringLiteral("gsettings");
        // The tool's environment ("NAME=value"); none: the program's own.
        std::optional<QStringList> environment;
        Duration timeout = seconds(3);
    };
    static inline const QString gnomeSchema = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString gnomeKey = QStringLiteral("toolkit-accessibility");

    AtspiAccessibilitySwitch(QDBusConnection sessionBus, Options options);
    ~AtspiAccessibilitySwitch() override;

    // Reads both and follows IsEnabled.
    void start();

    std::optional<bool> isOn() const override;
    void turnOn() override;

    std::optional<bool> busValue() const { return m_bus; }
    std::optional<bool> gnomeValue() const { return m_gnome; }

private:
    Q_SLOT void onPropertiesChanged(const QDBusMessage& message);
    void readBus();
    void readGnome();
    void set(std::optional<bool>& which, std::optional<bool> value);

    QDBusConnection m_sessionBus;
    Options m_options;
    std::optional<bool> m_bus;
    std::optional<bool> m_gnome;
    int m_busGeneration = 0;
    int m_gnomeGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quaymark::platform
