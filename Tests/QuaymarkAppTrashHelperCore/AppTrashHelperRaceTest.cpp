#include "AppTrashHelperTestFolder.hpp"

#include <gtest/gtest.h>

#include <map>

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::set<Identity> identitiesBelow(const std::filesystem::path& folder) {
  std::set<Identity> identities;
  struct ::stat status {};
  ::lstat(folder.c_str(), &status);
  identities.insert({status.st_dev, status.st_ino});
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ::lstat(entry.path().c_str(), &status);
    identities.insert({status.st_dev, status.st_ino});
  }
  return identities;
}

// Every outside file is where it was, unchanged, and nothing of it was given to the user.
void expectOutsideUntouched(const HelperTestFolder& folder, const std::set<Identity>& before, std::size_t files) {
  EXPECT_EQ(identitiesBelow(folder.host("/etc/outside")), before);
  std::size_t unchanged = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.host("/etc/outside"))) {
    std::FILE* file = std::fopen(entry.path().c_str(), "r");
    char text[16] = {};
    const std::size_t length = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
    if (file) {
      std::fclose(file);
    }
    unchanged += std::string(text, length) == "outside";
  }
  EXPECT_EQ(unchanged, files);
  for (const auto& change : folder.ownership->changes()) {
    EXPECT_EQ(before.count({change.device, change.inode}), 0u) << "an outside file would change owner";
  }
}

// `count` items in the user's folder "race" and as many of the same names outside.
struct RaceScene {
  std::set<Identity> outside;
  std::filesystem::path race;
  std::filesystem::path real;
};

RaceScene makeRaceScene(const HelperTestFolder& folder, int count) {
  for (int index = 0; index < count; ++index) {
    folder.makeFile("/home/u/.config/race/item-" + std::to_string(index), "inside");
    folder.makeFile("/etc/outside/item-" + std::to_string(index), "outside");
  }
  return {identitiesBelow(folder.host("/etc/outside")), folder.host("/home/u/.config/race"),
          folder.host("/home/u/.config/race-real")};
}

} // namespace

TEST(AppTrashHelperRace, AParentSwappedForALinkBetweenCheckAndMoveMovesOnlyWhatWasChecked) {
  HelperTestFolder folder;
  constexpr int requests = 50;
  const auto scene = makeRaceScene(folder, requests);
  const auto& [outside, race, real] = scene;
  auto settings = folder.settings();
  settings.beforeRename = [&] {
    std::filesystem::rename(race, real);
    std::filesystem::create_symlink(folder.host("/etc/outside"), race);
  };
  AppTrashHelperService service(::geteuid(), settings);
  for (int index = 0; index < requests; ++index) {
    const auto result = service.moveToTrash("/home/u/.config/race/item-" + std::to_string(index));
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(folder.read(*result.destinationPath), "inside");
    std::filesystem::remove(race);
    std::filesystem::rename(real, race);
  }
  EXPECT_TRUE(std::filesystem::is_empty(race));
  expectOutsideUntouched(folder, outside, requests);
}

TEST(AppTrashHelperRace, TenThousandRequestsRacedByASwappingLoopNeverReachOutside) {
  HelperTestFolder folder;
  constexpr int requests = 10'000;
  const auto scene = makeRaceScene(folder, requests);
  const auto& [outside, race, real] = scene;
  const auto target = folder.host("/etc/outside");

  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  std::atomic<int> done = 0;
  // About one swap per request, landing anywhere in it.
  std::thread racer([&] {
    int seen = 0;
    while (!stop.load()) {
      // Most requests run undisturbed; a swap lands anywhere in the next one.
      while (!stop.load() && done.load() < seen + 3) {
        std::this_thread::yield();
      }
      seen = done.load();
      if (::rename(race.c_str(), real.c_str()) == 0) {
        ::symlink(target.c_str(), race.c_str());
        ::unlink(race.c_str());
        ::rename(real.c_str(), race.c_str());
        ++swaps;
      }
    }
  });
  auto service = folder.service();
  int moved = 0;
  std::map<std::string, int> failures;
  for (int index = 0; index < requests; ++index) {
    const auto result = service.moveToTrash("/home/u/.config/race/item-" + std::to_string(index));
    if (result.success) {
      ++moved;
      EXPECT_EQ(folder.read(*result.destinationPath), "inside");
    } else {
      ++failures[std::string(appTrashHelperErrorCodeName(result.errorCode))];
    }
    ++done;
  }
  stop = true;
  racer.join();

  for (const auto& [code, count] : failures) {
    EXPECT_TRUE(code == "symbolicLink" || code == "missing") << code << " x" << count;
  }
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(moved, 0);
  const auto left = std::distance(std::filesystem::directory_iterator(race), {});
  const auto trashed =
      std::distance(std::filesystem::directory_iterator(folder.host("/home/u/.local/share/Trash/files")), {});
  EXPECT_EQ(trashed, moved);
  EXPECT_EQ(left + trashed, requests);
  expectOutsideUntouched(folder, outside, requests);
  std::printf("moved %d of %d while the parent was swapped %d times\n", moved, requests, swaps.load());
  for (const auto& [code, count] : failures) {
    std::printf("  %s: %d\n", code.c_str(), count);
  }
}
