#include "AppTrashHelperStagedMoves.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace quaymark;

namespace {

AppTrashHelperStagedMove sampleMove()
{
    AppTrashHelperStagedMove move;
    move.uid = 60001;
    move.place = "/opt";
    move.placeDevice = 42;
    move.placeInode = 7;
    move.parent = "/opt/a folder\nwith a line";
    move.parentDevice = 42;
    move.parentInode = 8;
    move.leaf = "App 2:3";
    move.itemDevice = 42;
    move.itemInode = 9;
    move.candidate = "App 2:3 2";
    move.deletedAt = 1'700'000'000;
    return move;
}

} // namespace

// A record reads back as written, whatever its names hold; a record cut short, with bytes after
// it, or naming anything but absolute folders and plain names is not read.
TEST(AppTrashHelperStagedMoves, ARecordReadsBackWholeOrNotAtAll)
{
    const AppTrashHelperStagedMove move = sampleMove();
    const std::string bytes = encodeAppTrashHelperStagedMove(move);
    const auto read = decodeAppTrashHelperStagedMove(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(encodeAppTrashHelperStagedMove(*read), bytes);
    EXPECT_EQ(read->parent, move.parent);
    EXPECT_EQ(read->candidate, move.candidate);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(decodeAppTrashHelperStagedMove(std::string_view(bytes).substr(0, cut))) << cut;
    EXPECT_FALSE(decodeAppTrashHelperStagedMove(bytes + "x"));
    for (const auto& change : std::vector<std::function<void(AppTrashHelperStagedMove&)>>{
             [](AppTrashHelperStagedMove& m) { m.place = "opt"; },
             [](AppTrashHelperStagedMove& m) { m.parent = "relative"; },
             [](AppTrashHelperStagedMove& m) { m.leaf = "../etc"; },
             [](AppTrashHelperStagedMove& m) { m.leaf = ".."; },
             [](AppTrashHelperStagedMove& m) { m.candidate = "a/b"; },
             [](AppTrashHelperStagedMove& m) { m.candidate.clear(); },
         }) {
        AppTrashHelperStagedMove bad = move;
        change(bad);
        EXPECT_FALSE(decodeAppTrashHelperStagedMove(encodeAppTrashHelperStagedMove(bad))) << encodeAppTrashHelperStagedMove(bad);
    }
}

// The journal's folder is the helper's alone; records are replaced whole and removed.
TEST(AppTrashHelperStagedMoves, TheJournalKeepsEachRecordInAFolderOfItsOwn)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string open = base.filePath(QStringLiteral("state")).toStdString();
    const auto journal = AppTrashHelperStagedMoveJournal::open(open);
    ASSERT_TRUE(journal) << journal.error();
    struct stat status{};
    ASSERT_EQ(::stat(open.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    const std::string shared = base.filePath(QStringLiteral("shared")).toStdString();
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    EXPECT_FALSE(AppTrashHelperStagedMoveJournal::open(shared)) << "a folder others may list is refused";
    EXPECT_FALSE(AppTrashHelperStagedMoveJournal::open("relative/state"));

    const std::string first = (*journal)->newName();
    AppTrashHelperStagedMove move = sampleMove();
    ASSERT_TRUE((*journal)->write(first, move));
    move.candidate = "App 3";
    ASSERT_TRUE((*journal)->write(first, move));
    const std::string second = (*journal)->newName();
    EXPECT_NE(first, second);
    ASSERT_TRUE((*journal)->write(second, sampleMove()));
    std::ofstream(open + "/broken.move") << "quaymark staged move 1\n3:60";
    auto records = (*journal)->records();
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(records.size(), 3u);
    const auto named = [&](const std::string& name) {
        return std::find_if(records.begin(), records.end(), [&](const auto& record) { return record.first == name; });
    };
    ASSERT_TRUE(named(first)->second);
    EXPECT_EQ(named(first)->second->candidate, "App 3");
    EXPECT_FALSE(named("broken")->second);
    (*journal)->remove(first);
    (*journal)->remove(second);
    ASSERT_EQ((*journal)->records().size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(open))
        EXPECT_EQ(entry.path().filename(), "broken.move");
}
