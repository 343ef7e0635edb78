#include "AppTrashHelperTestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

namespace {

// An application folder with a set-id tool, a link out of it and a file with a second link.
void makeApplicationTree(HelperTestFolder& folder) {
  folder.makeFile("/home/u/.config/Foo.app/bin/tool", "#!");
  std::filesystem::permissions(folder.host("/home/u/.config/Foo.app/bin/tool"), std::filesystem::perms(06755));
  folder.makeFile("/home/u/.config/Foo.app/lib/a.so", "elf");
  folder.makeFile("/etc/outside/secret", "outside");
  folder.makeLink("/home/u/.config/Foo.app/lib/secret-link", folder.host("/etc/outside/secret"));
  folder.makeFile("/home/u/.config/Foo.app/shared", "two names");
  std::filesystem::create_hard_link(folder.host("/home/u/.config/Foo.app/shared"), folder.host("/home/u/.config/other-name"));
}

ino_t inodeOf(const std::filesystem::path& path) {
  struct ::stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_ino;
}

} // namespace

TEST(AppTrashHelperOwnership, ChildrenChangeOwnerBeforeTheirFolderAndNothingLinkedIsFollowed) {
  HelperTestFolder folder;
  makeApplicationTree(folder);
  const std::map<std::string, ino_t> inodes = {
      {"item", inodeOf(folder.host("/home/u/.config/Foo.app"))},
      {"bin", inodeOf(folder.host("/home/u/.config/Foo.app/bin"))},
      {"tool", inodeOf(folder.host("/home/u/.config/Foo.app/bin/tool"))},
      {"lib", inodeOf(folder.host("/home/u/.config/Foo.app/lib"))},
      {"a.so", inodeOf(folder.host("/home/u/.config/Foo.app/lib/a.so"))},
      {"link", inodeOf(folder.host("/home/u/.config/Foo.app/lib/secret-link"))},
      {"shared", inodeOf(folder.host("/home/u/.config/Foo.app/shared"))},
      {"secret", inodeOf(folder.host("/etc/outside/secret"))},
  };
  auto service = folder.service();
  ASSERT_TRUE(service.moveToTrash("/home/u/.config/Foo.app").success);

  std::vector<ino_t> order;
  for (const auto& change : folder.ownership->changes()) {
    order.push_back(change.inode);
    EXPECT_EQ(change.uid, ::geteuid());
    EXPECT_EQ(change.gid, ::getegid());
  }
  const auto position = [&](const std::string& name) {
    return std::find(order.begin(), order.end(), inodes.at(name)) - order.begin();
  };
  const auto absent = static_cast<std::ptrdiff_t>(order.size());
  EXPECT_EQ(order.size(), 6u);
  EXPECT_EQ(position("item"), absent - 1);
  EXPECT_LT(position("tool"), position("bin"));
  EXPECT_LT(position("a.so"), position("lib"));
  EXPECT_LT(position("link"), position("lib"));
  EXPECT_EQ(position("shared"), absent) << "a file with a second link keeps its owner";
  EXPECT_EQ(position("secret"), absent) << "a link's target keeps its owner";
  EXPECT_EQ(folder.ownership->cleared(), std::set<ino_t>{inodes.at("tool")});
}

TEST(AppTrashHelperOwnership, AsRootTheMovedTreeBecomesTheUsersWithoutSetIdBits) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changing owners needs root";
  }
  constexpr uid_t user = 4242;
  constexpr gid_t group = 4343;
  HelperTestFolder folder;
  makeApplicationTree(folder);
  ASSERT_EQ(::chown(folder.host("/home/u").c_str(), user, group), 0);
  ASSERT_EQ(::chown(folder.host("/home/u/.config").c_str(), user, group), 0);
  auto settings = folder.settings();
  settings.ownership = std::make_shared<AppTrashHelperSystemOwnership>();
  settings.lookUpUser = [](uid_t uid) -> std::optional<AppTrashHelperUser> {
    return uid == user ? std::optional(AppTrashHelperUser{user, group, HelperTestFolder::home}) : std::nullopt;
  };
  AppTrashHelperService service(user, settings);
  const auto result = service.moveToTrash("/home/u/.config/Foo.app");
  ASSERT_TRUE(result.success) << result.message;

  const std::string moved = *result.destinationPath;
  for (const char* below : {"", "/bin", "/bin/tool", "/lib", "/lib/a.so", "/lib/secret-link"}) {
    const auto status = folder.status(moved + below);
    EXPECT_EQ(status.st_uid, user) << below;
    EXPECT_EQ(status.st_gid, group) << below;
  }
  EXPECT_EQ(folder.status(moved + "/bin/tool").st_mode & 07000, 0u);
  EXPECT_EQ(folder.status(moved + "/shared").st_uid, 0u);
  EXPECT_EQ(folder.status("/etc/outside/secret").st_uid, 0u);
  for (const char* made : {"/home/u/.local", "/home/u/.local/share/Trash/files", "/home/u/.local/share/Trash/info"}) {
    EXPECT_EQ(folder.status(made).st_uid, user) << made;
  }
  EXPECT_EQ(folder.status("/home/u/.local/share/Trash/info/Foo.app.trashinfo").st_uid, user);
}
