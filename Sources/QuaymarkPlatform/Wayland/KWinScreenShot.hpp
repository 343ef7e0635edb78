#pragma once

#include "Wayland/KWinScreenShotAnswer.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QRect>
#include <QVariantList>
#include <QString>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace quaymark::platform {

// Pictures of windows through KWin's org.kde.KWin.ScreenShot2 CaptureWindow, by the window's uuid
// (its plasma window management name): the window's own pixels, whatever lies above it. KWin
// answers only programs whose desktop entry names the interface in
// X-KDE-DBUS-Restricted-Interfaces. Blocking: call off the main thread. One capture at a time.
class KWinScreenShot {
public:
    explicit KWinScreenShot(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // The window's picture, or why there is none.
    std::expected<QImage, QString> windowPicture(const QString& uuid,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
    // KWin refused the program (its desktop entry lacks the line); set after the first refusal.
    bool refused() const { return m_refused.load(std::memory_order_relaxed); }

    static const QString service;
    static const QString path;
    static const QString interface;

    // One capture call of the interface (CaptureWindow, CaptureArea, ...) with its arguments
    // before the pipe the picture comes through.
    std::expected<QImage, QString> capture(const QString& method, const QVariantList& arguments,
                                           std::chrono::milliseconds timeout) const;

private:
    QDBusConnection m_bus;
    mutable std::mutex m_lock;
    mutable std::atomic_bool m_refused{false};
};

} // namespace quaymark::platform
