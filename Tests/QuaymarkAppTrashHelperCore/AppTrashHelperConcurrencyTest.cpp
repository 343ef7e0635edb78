#include "AppTrashHelperTestFolder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

namespace {

std::size_t openDescriptorCount() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

} // namespace

TEST(AppTrashHelperConcurrency, ConnectionsMovingTheSameNameAtOnceEachGetTheirOwnName) {
  HelperTestFolder folder;
  constexpr int perConnection = 150;
  constexpr int connections = 4;
  for (int connection = 0; connection < connections; ++connection) {
    for (int index = 0; index < perConnection; ++index) {
      folder.makeFile("/home/u/.config/c" + std::to_string(connection) + "-" + std::to_string(index) + "/Foo.app",
                      std::to_string(connection) + "-" + std::to_string(index));
    }
  }
  const std::size_t descriptorsBefore = openDescriptorCount();
  std::vector<std::vector<AppTrashHelperMoveResult>> results(connections);
  std::vector<std::thread> threads;
  for (int connection = 0; connection < connections; ++connection) {
    threads.emplace_back([&, connection] {
      auto service = folder.service();
      for (int index = 0; index < perConnection; ++index) {
        results[connection].push_back(service.moveToTrash(
            "/home/u/.config/c" + std::to_string(connection) + "-" + std::to_string(index) + "/Foo.app"));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::set<std::string> destinations;
  for (int connection = 0; connection < connections; ++connection) {
    for (int index = 0; index < perConnection; ++index) {
      const auto& result = results[connection][index];
      ASSERT_TRUE(result.success) << result.message;
      destinations.insert(*result.destinationPath);
      // The item under each name is the one its request moved, with its own information.
      EXPECT_EQ(folder.read(*result.destinationPath), std::to_string(connection) + "-" + std::to_string(index));
      const std::string name = result.destinationPath->substr(result.destinationPath->rfind('/') + 1);
      const std::string info = folder.read("/home/u/.local/share/Trash/info/" + name + ".trashinfo");
      EXPECT_NE(info.find("Path=/home/u/.config/c" + std::to_string(connection) + "-" + std::to_string(index) +
                          "/Foo.app\n"),
                std::string::npos)
          << name;
    }
  }
  EXPECT_EQ(destinations.size(), static_cast<std::size_t>(connections * perConnection));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.host("/home/u/.local/share/Trash/info")), {}),
            connections * perConnection);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST(AppTrashHelperConcurrency, RefusedRequestsLeaveNoDescriptorOpen) {
  HelperTestFolder folder;
  folder.makeLink("/home/u/.config/link", folder.host("/etc/outside"));
  folder.makeFile("/home/u/.config/file");
  auto service = folder.service();
  const std::size_t before = openDescriptorCount();
  for (int round = 0; round < 200; ++round) {
    for (const char* path : {"/home/u/.config/link", "/home/u/.config/link/x", "/home/u/.config/absent",
                             "/home/u/.config/file/x", "/etc/outside", "relative"}) {
      EXPECT_FALSE(service.moveToTrash(path).success) << path;
    }
  }
  EXPECT_EQ(openDescriptorCount(), before);
}
