#include "Services/Volumes/MountedVolumeService.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedVolumes.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

platform::MountedVolume volume(const QString& name, const QString& path)
{
    platform::MountedVolume v;
    v.name = name;
    v.path = path;
    return v;
}

TEST(MountedVolumeService, ListsEveryMountedVolumeByNameWithItsFacts)
{
    platform::SimulatedDesktopState state;
    auto share = volume("share", "/Volumes/share/");
    share.isNetwork = true;
    share.totalCapacity = 4000;
    share.availableCapacity = 1000;
    auto usb = volume("USB", "/Volumes/USB");
    usb.deviceIdentifier = "disk4s1";
    usb.isReadOnly = true;
    state.volumes = {usb, share, volume("alpha", "/Volumes/alpha"), volume("Beta", "/Volumes/Beta"),
                     volume("", "/media/ann/Unnamed")};
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));

    const auto volumes = MountedVolumeService(desktop->platform().volumes).snapshot(false);
    QStringList names;
    for (const auto& v : volumes)
        names << v.name;
    // Sorted by name, ignoring case; a volume without a name is called by its folder.
    EXPECT_EQ(names, (QStringList{"alpha", "Beta", "share", "Unnamed", "USB"}));

    const MountedVolumeInfo& shared = volumes[2];
    EXPECT_EQ(shared.id, QString("/Volumes/share")); // the standardised mount path
    EXPECT_EQ(shared.mountURL, QUrl::fromLocalFile("/Volumes/share/"));
    EXPECT_TRUE(shared.isMounted());
    EXPECT_TRUE(shared.isNetwork);
    EXPECT_EQ(shared.totalCapacity, 4000);
    EXPECT_EQ(shared.availableCapacity, 1000);
    EXPECT_EQ(shared.deviceIdentifier, std::nullopt);
    EXPECT_FALSE(shared.isDiskImage());

    const MountedVolumeInfo& stick = volumes[4];
    EXPECT_EQ(stick.deviceIdentifier, QString("disk4s1"));
    EXPECT_TRUE(stick.isReadOnly);
    EXPECT_EQ(stick.totalCapacity, std::nullopt);
}

TEST(MountedVolumeService, AnEjectedDeviceStaysListedUnderItsIdUntilItIsMountedAgain)
{
    platform::SimulatedDesktopState state;
    auto usb = volume("USB", "/media/ann/USB");
    usb.deviceIdentifier = "sdb1";
    usb.totalCapacity = 8000;
    usb.availableCapacity = 3000;
    state.volumes = {usb, volume("share", "/media/ann/share")};
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    const MountedVolumeService service(desktop->platform().volumes);
    const MountedVolumeInfo mounted = service.snapshot(false).last();
    ASSERT_EQ(mounted.name, "USB");

    desktop->volumes().setBusyApplication("/media/ann/USB", QStringLiteral("Player"));
    const auto busy = service.eject(mounted);
    EXPECT_FALSE(busy.didEject);
    EXPECT_EQ(busy.blockingApplicationName, QString("Player"));
    desktop->volumes().setBusyApplication("/media/ann/USB", std::nullopt);

    ASSERT_TRUE(service.eject(mounted).didEject);
    const auto listed = service.snapshot(false);
    ASSERT_EQ(listed.size(), 2);
    const MountedVolumeInfo& ejected = listed.last();
    EXPECT_EQ(ejected.id, mounted.id);
    EXPECT_FALSE(ejected.isMounted());
    EXPECT_EQ(ejected.deviceIdentifier, QString("sdb1"));
    EXPECT_EQ(ejected.totalCapacity, 8000);
    EXPECT_EQ(ejected.availableCapacity, std::nullopt);
    EXPECT_FALSE(service.eject(ejected).didEject) << "nothing mounted to eject";

    service.mount(ejected);
    const auto remounted = service.snapshot(false);
    ASSERT_EQ(remounted.size(), 2);
    EXPECT_TRUE(remounted.last().isMounted());
    EXPECT_EQ(remounted.last().id, mounted.id);

    // A volume without a device cannot be mounted again once ejected: it leaves the list.
    const MountedVolumeInfo share = remounted.first();
    ASSERT_TRUE(service.eject(share).didEject);
    EXPECT_EQ(service.snapshot(false).size(), 1);
}

TEST(MountedVolumeService, NoVolumesWithoutAVolumeList)
{
    EXPECT_TRUE(MountedVolumeService(nullptr).snapshot(true).isEmpty());
}

} // namespace
