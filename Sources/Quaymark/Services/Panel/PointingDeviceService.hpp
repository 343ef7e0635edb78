#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <expected>

namespace quaymark {

// Whether a mouse (not only a trackpad) is attached: a pointing input device whose name holds
// "mouse" in any case. On Linux the kernel's input device list is read; a list that cannot be
// read counts as no mouse.
class PointingDeviceService final {
public:
    // Below the root folder.
    static constexpr const char* inputDevicesPath = "proc/bus/input/devices";

    static bool hasMouse();
    // Reads the list below another root folder (tests use a fixture folder).
    static bool hasMouse(const QString& rootFolder);

    // The names of the pointing devices in the list below the root folder.
    static std::expected<QStringList, QString> pointingDeviceNames(const QString& rootFolder);
    // The names of the devices in the list's text that move a pointer: a mouse handler, or
    // relative X and Y axes.
    static QStringList parsePointingDeviceNames(QStringView devicesText);
};

} // namespace quaymark
