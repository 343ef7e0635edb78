#include "Services/Panel/PointingDeviceService.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace quaymark {
namespace {

// One entry of the kernel's input device list.
QString pointingInputDevice(const QString& name, const QString& handlers, const QString& relativeAxes = {})
{
    QString entry = QStringLiteral("I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
                                   "N: Name=\"%1\"\n"
                                   "P: Phys=usb-0000:00:14.0-1/input0\n"
                                   "S: Sysfs=/devices/pci0000:00/usb1/1-1/input/input5\n"
                                   "U: Uniq=\n"
                                   "H: Handlers=%2\n"
                                   "B: PROP=0\n"
                                   "B: EV=17\n")
                        .arg(name, handlers);
    if (!relativeAxes.isEmpty())
        entry += QStringLiteral("B: REL=%1\n").arg(relativeAxes);
    return entry + QStringLiteral("\n");
}

const QString kPointingKeyboard = pointingInputDevice(QStringLiteral("AT Translated Set 2 keyboard"), QStringLiteral("sysrq kbd event0 leds"));
const QString kPointingTrackpad = pointingInputDevice(QStringLiteral("SYNA2393:00 06CB:7A13 Touchpad"), QStringLiteral("mouse1 event7"));

struct DeviceListCase {
    const char* name;
    std::optional<QString> devicesFile; // none: no list at all
    bool hasMouse;
};

class PointingDeviceListTest : public ::testing::TestWithParam<DeviceListCase> {};

TEST_P(PointingDeviceListTest, AMouseIsAPointingDeviceNamedSo)
{
    const DeviceListCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QString::fromLatin1(PointingDeviceService::inputDevicesPath));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    if (c.devicesFile) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.devicesFile->toUtf8());
    }
    EXPECT_EQ(PointingDeviceService::hasMouse(root.path()), c.hasMouse);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PointingDeviceListTest,
    ::testing::Values(
        DeviceListCase{"trackpadOnly", kPointingKeyboard + kPointingTrackpad, false},
        DeviceListCase{"mouseInCapitals", kPointingTrackpad + pointingInputDevice(QStringLiteral("USB MOUSE"), QStringLiteral("mouse0 event5"), QStringLiteral("143")), true},
        DeviceListCase{"mouseWithoutMousedevHandler", pointingInputDevice(QStringLiteral("Logitech Wireless Mouse"), QStringLiteral("event9"), QStringLiteral("1943")), true},
        // The keyboard half of a receiver that also carries a mouse moves no pointer.
        DeviceListCase{"keyboardNamedMouse", pointingInputDevice(QStringLiteral("Mouse Keyboard Combo"), QStringLiteral("sysrq kbd event3"), QStringLiteral("40")), false},
        DeviceListCase{"lastEntryWithoutBlankLine", pointingInputDevice(QStringLiteral("Optical Mouse"), QStringLiteral("mouse2 event4")).chopped(1), true},
        DeviceListCase{"emptyList", QString(), false},
        DeviceListCase{"noList", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointingDeviceServiceTest, AListThatCannotBeReadCountsAsNoMouse)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A folder where the list should be: opening it for reading fails.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QString::fromLatin1(PointingDeviceService::inputDevicesPath))));
    EXPECT_FALSE(PointingDeviceService::pointingDeviceNames(root.path()).has_value());
    EXPECT_FALSE(PointingDeviceService::hasMouse(root.path()));
}

TEST(PointingDeviceServiceTest, NamesOfThePointingDevicesInTheirOrder)
{
    const QString list = kPointingKeyboard + kPointingTrackpad
                         + pointingInputDevice(QStringLiteral("USB Optical Mouse"), QStringLiteral("mouse0 event5"), QStringLiteral("903"));
    EXPECT_EQ(PointingDeviceService::parsePointingDeviceNames(list),
              QStringList({QStringLiteral("SYNA2393:00 06CB:7A13 Touchpad"), QStringLiteral("USB Optical Mouse")}));
}

} // namespace
} // namespace quaymark
