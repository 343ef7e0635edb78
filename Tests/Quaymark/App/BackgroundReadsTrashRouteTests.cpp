#include "App/BackgroundReads.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace background_trash_route_tests {

// Without Full Disk Access the Trash summary is the file manager's, as far as it may be scripted.
TEST(BackgroundTrashRoute, WithoutFullDiskAccessTheSummaryIsAskedOfTheFileManager)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString files = folder.filePath("Trash/files");
    QDir().mkpath(files + "/album");
    for (const char* name : {"a.txt", "album/b.jpg"}) {
        QFile file(files + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(25, 'x'));
    }
    platform::SimulatedDesktopState state;
    state.permissions.fullDiskAccess = platform::PermissionStatus::Denied;
    const auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    const platform::Platform served = desktop->platform();
    ASSERT_TRUE(served.fileManagerScripting) << "the simulated desktop has a Finder to script";
    const auto finder = std::make_shared<platform::SimulatedFinder>([files] { return QStringList{files}; }, served.permissions);
    ManualClock clock;
    BackgroundReads::Sources sources{served.volumes, served.networkConfiguration, served.permissions, files, &clock};
    sources.fileManagerScripting = finder;
    BackgroundReads reads(std::move(sources));
    const auto readTrash = [&](FullDiskAccessEffectiveState access) {
        FullDiskAccessSnapshot snapshot;
        snapshot.effectiveState = access;
        std::optional<BackgroundReadsSeam::TrashRead> result;
        reads.readTrash(snapshot, [&](BackgroundReadsSeam::TrashRead read) { result = read; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(BackgroundReadsSeam::TrashRead{});
    };

    // Finder may not be scripted: the summary is unavailable, not failed.
    desktop->setAutomationPermission(platform::fileManagerBundleIdentifier, platform::PermissionStatus::Denied);
    auto read = readTrash(FullDiskAccessEffectiveState::unavailable);
    EXPECT_FALSE(read.info);
    EXPECT_FALSE(read.failed);
    ASSERT_EQ(finder->runs().size(), 1);

    desktop->setAutomationPermission(platform::fileManagerBundleIdentifier, platform::PermissionStatus::Allowed);
    read = readTrash(FullDiskAccessEffectiveState::unavailable);
    ASSERT_TRUE(read.info);
    EXPECT_EQ(read.info->itemCount, 2);
    EXPECT_EQ(read.info->totalBytes, 50);

    // A Finder that does not answer ends failed at the read's time-out.
    finder->setStalled(true);
    read = readTrash(FullDiskAccessEffectiveState::unavailable);
    EXPECT_TRUE(read.failed);
    finder->setStalled(false);

    // With Full Disk Access the folders are read and Finder is not asked.
    const auto before = finder->runs().size();
    read = readTrash(FullDiskAccessEffectiveState::effective);
    ASSERT_TRUE(read.info);
    EXPECT_EQ(read.info->itemCount, 2);
    EXPECT_EQ(finder->runs().size(), before);
}

} // namespace background_trash_route_tests
