#include "AppTrashHelperTestFolder.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

// A helper ended while an item lay staged, and meanwhile another entry took the item's place.
// The item itself goes on into the Trash with a ".trashinfo" naming where it was, and its record
// is settled; an entry that is not the item (one put in the staging folder's "item" in its stead)
// stays staged with its record, and neither the place's new entry nor the Trash is touched.
TEST(AppTrashHelperStagedMoveRecovery, WithItsPlaceTakenOnlyTheRecordedItemGoesOnIntoTheTrash)
{
    struct Case {
        const char* what;
        bool stagedIsTheItem;
    };
    for (const Case c : {Case{"the staged entry is the item", true}, Case{"the staged entry is another", false}}) {
        SCOPED_TRACE(c.what);
        HelperTestFolder folder;
        const auto journal = AppTrashHelperStagedMoveJournal::open((folder.root() / "state").string());
        ASSERT_TRUE(journal) << journal.error();
        const std::string name = (*journal)->newName();
        const std::string staged = "/opt/" + std::string(appTrashHelperStagingFolderName) + "/" + name;
        folder.makeFile(staged + "/item/bin/app", "the item");
        ASSERT_EQ(::chmod(folder.host("/opt/" + std::string(appTrashHelperStagingFolderName)).c_str(), 0700), 0);
        folder.makeFile("/opt/App", "taken since");
        folder.makeFolder("/home/u/.local/share/Trash/files");
        folder.makeFolder("/home/u/.local/share/Trash/info");

        AppTrashHelperStagedMove move;
        move.uid = ::geteuid();
        move.place = "/opt";
        move.placeDevice = folder.status("/opt").st_dev;
        move.placeInode = folder.status("/opt").st_ino;
        move.parent = "/opt";
        move.parentDevice = move.placeDevice;
        move.parentInode = move.placeInode;
        move.leaf = "App";
        move.itemDevice = folder.status(staged + "/item").st_dev;
        move.itemInode = c.stagedIsTheItem ? folder.status(staged + "/item").st_ino : folder.status(staged + "/item/bin").st_ino;
        move.candidate = "App";
        move.deletedAt = 1'700'000'000;
        ASSERT_TRUE((*journal)->write(name, move));
        const ino_t stagedInode = folder.status(staged + "/item").st_ino;

        auto settings = folder.settings();
        settings.stagedMoves = *journal;
        const std::size_t settled = AppTrashHelperService::recoverStagedMoves(settings);

        EXPECT_EQ(folder.read("/opt/App"), "taken since");
        const std::string trashed = "/home/u/.local/share/Trash/files/App";
        const std::string information = "/home/u/.local/share/Trash/info/App.trashinfo";
        if (c.stagedIsTheItem) {
            EXPECT_EQ(settled, 1u);
            EXPECT_EQ(folder.status(trashed).st_ino, stagedInode);
            EXPECT_EQ(folder.read(information), appTrashHelperTrashInfoText("/opt/App", 1'700'000'000));
            EXPECT_FALSE(folder.exists(staged));
            EXPECT_TRUE((*journal)->records().empty());
        } else {
            EXPECT_EQ(settled, 0u);
            EXPECT_EQ(folder.status(staged + "/item").st_ino, stagedInode);
            EXPECT_FALSE(folder.exists(trashed));
            EXPECT_FALSE(folder.exists(information));
            EXPECT_EQ((*journal)->records().size(), 1u);
        }
        ASSERT_FALSE(folder.journal.empty());
        EXPECT_NE(folder.journal.back().find(c.stagedIsTheItem ? "its place is taken, so it went on into the Trash"
                                                               : "an entry put in its place stays in the staging folder"),
                  std::string::npos)
            << folder.journal.back();
    }
}
