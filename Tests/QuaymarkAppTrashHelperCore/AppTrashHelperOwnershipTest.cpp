#include "AppTrashHelperTestFolder.hpp"
#include "AppTrashHelperTrashInfo.hpp"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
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
  EXPECT_EQ(order.size(), 5u);
  EXPECT_EQ(position("item"), absent - 1);
  EXPECT_LT(position("tool"), position("bin"));
  EXPECT_LT(position("a.so"), position("lib"));
  EXPECT_EQ(position("link"), absent) << "a link is no regular file or folder";
  EXPECT_EQ(position("shared"), absent) << "a file with a second link keeps its owner";
  EXPECT_EQ(position("secret"), absent) << "a link's target keeps its owner";
  EXPECT_EQ(folder.ownership->cleared(), std::set<ino_t>{inodes.at("tool")});
}

// An entry swapped in for the checked item between the checks and the rename is moved, but it
// is not the item: the move fails, nothing about what was moved changes, and it goes back. When
// its name is taken again it stays in the Trash, and its Trash information names where it was
// taken from, so putting it back puts it where it was.
TEST(AppTrashHelperOwnership, AnEntrySwappedInBeforeTheRenameGoesBackOrIsNamedRightInTheTrash) {
  struct Case {
    const char* what;
    bool nameTakenAgain;
  };
  for (const Case c : {Case{"its name is free", false}, Case{"its name is taken again", true}}) {
    SCOPED_TRACE(c.what);
    HelperTestFolder folder;
    folder.makeFile("/home/u/.config/x/Checked/own", "mine");
    folder.makeFile("/home/u/.config/x/Other/theirs", "theirs");
    const ino_t other = inodeOf(folder.host("/home/u/.config/x/Other"));
    auto settings = folder.settings();
    settings.now = [] { return std::time_t{1'700'000'000}; };
    settings.beforeRename = [&] {
      std::filesystem::rename(folder.host("/home/u/.config/x/Checked"), folder.host("/home/u/.config/x/Aside"));
      std::filesystem::rename(folder.host("/home/u/.config/x/Other"), folder.host("/home/u/.config/x/Checked"));
      if (c.nameTakenAgain) {
        // The item's folder moves too: the entry came from where that folder now lies.
        std::filesystem::rename(folder.host("/home/u/.config/x"), folder.host("/home/u/.config/y"));
      }
    };
    settings.afterRename = [&] {
      if (c.nameTakenAgain) {
        folder.makeFile("/home/u/.config/y/Checked", "new");
      }
    };
    AppTrashHelperService service(::geteuid(), settings);
    const auto result = service.moveToTrash("/home/u/.config/x/Checked");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::symbolicLink);
    EXPECT_TRUE(folder.ownership->changes().empty());
    EXPECT_TRUE(folder.ownership->cleared().empty());
    ASSERT_FALSE(folder.journal.empty());
    EXPECT_NE(folder.journal.back().find("is not the one checked"), std::string::npos) << folder.journal.back();
    const std::string trashed = "/home/u/.local/share/Trash/files/Checked";
    const std::string information = "/home/u/.local/share/Trash/info/Checked.trashinfo";
    if (!c.nameTakenAgain) {
      EXPECT_EQ(inodeOf(folder.host("/home/u/.config/x/Checked")), other);
      EXPECT_FALSE(folder.exists(trashed));
      EXPECT_FALSE(folder.exists(information));
      EXPECT_NE(folder.journal.back().find("it was put back"), std::string::npos) << folder.journal.back();
    } else {
      EXPECT_EQ(inodeOf(folder.host(trashed)), other);
      EXPECT_EQ(folder.read(information), appTrashHelperTrashInfoText("/home/u/.config/y/Checked", 1'700'000'000));
      EXPECT_EQ(folder.read("/home/u/.config/y/Checked"), "new");
    }
  }
}

namespace {

constexpr uid_t requester = 4242;
constexpr gid_t requesterGroup = 4343;
constexpr uid_t otherUser = 4545;
constexpr gid_t sharedGroup = 4646;

// A home of the requester's (its .config too) in a folder the service takes as "/".
struct RootScene {
  HelperTestFolder folder;
  bool authorizes = false;
  int authorizations = 0;

  RootScene() {
    ::chmod(folder.root().c_str(), 0755);
    ::chmod(folder.host("/home").c_str(), 0755);
    own("/home/u", requester);
    own("/home/u/.config", requester);
  }
  void own(const std::string& path, uid_t uid, gid_t gid = requesterGroup, mode_t mode = 0755) const {
    EXPECT_EQ(::lchown(folder.host(path).c_str(), uid, gid), 0) << path;
    if (!S_ISLNK(folder.status(path).st_mode)) {
      EXPECT_EQ(::chmod(folder.host(path).c_str(), mode), 0) << path;
    }
  }
  AppTrashHelperMoveResult move(const std::string& path) {
    auto settings = folder.settings();
    settings.ownership = std::make_shared<AppTrashHelperSystemOwnership>();
    settings.lookUpUser = [](uid_t uid) -> std::optional<AppTrashHelperUser> {
      if (uid != requester) {
        return std::nullopt;
      }
      return AppTrashHelperUser{requester, requesterGroup, HelperTestFolder::home, {requesterGroup, sharedGroup}};
    };
    settings.authorize = [this](std::string_view, std::optional<uid_t>) {
      ++authorizations;
      return authorizes;
    };
    return AppTrashHelperService(requester, settings).moveToTrash(path);
  }
};

} // namespace

// Without an administrator's yes the helper moves only what the requester could have moved
// themselves, and it makes no one the owner of anything they did not own.
TEST(AppTrashHelperOwnership, AsRootNothingBecomesTheRequestersThatWasNot) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changing owners needs root";
  }
  struct Entry {
    std::string path; // below the moved item ("" for the item itself)
    uid_t owner;
  };
  struct Case {
    const char* what;
    std::function<void(RootScene&)> make;
    std::string item;
    bool authorizes;
    AppTrashHelperErrorCode code;
    std::vector<Entry> after; // owners below the item in the Trash, when it moved
  };
  const std::string x = "/home/u/.config/x";
  const std::vector<Case> cases = {
      {"another user's 0600 file in the requester's folder",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/theirs", "secret");
         s.own(x, requester);
         s.own(x + "/theirs", otherUser, otherUser, 0600);
       },
       x + "/theirs", false, AppTrashHelperErrorCode::none, {{"", otherUser}}},
      {"root's 0600 file in the requester's folder",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/roots", "secret");
         s.own(x, requester);
         s.own(x + "/roots", 0, 0, 0600);
       },
       x + "/roots", false, AppTrashHelperErrorCode::none, {{"", 0}}},
      {"root's folder holding root's file, unauthorised",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/rootdir/secret", "secret");
         s.own(x, requester);
         s.own(x + "/rootdir", 0, 0, 0755);
         s.own(x + "/rootdir/secret", 0, 0, 0600);
       },
       x + "/rootdir", false, AppTrashHelperErrorCode::notOwnedByRequester, {}},
      {"a file inside root's folder, unauthorised",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/rootdir/secret", "secret");
         s.own(x, requester);
         s.own(x + "/rootdir", 0, 0, 0755);
         s.own(x + "/rootdir/secret", 0, 0, 0600);
       },
       x + "/rootdir/secret", false, AppTrashHelperErrorCode::notOwnedByRequester, {}},
      {"root's folder holding root's file, authorised",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/rootdir/secret", "secret");
         s.own(x, requester);
         s.own(x + "/rootdir", 0, 0, 0755);
         s.own(x + "/rootdir/secret", 0, 0, 0600);
       },
       x + "/rootdir", true, AppTrashHelperErrorCode::none, {{"", 0}, {"/secret", 0}}},
      {"a device node inside the requester's folder",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/app/own", "mine");
         s.own(x, requester);
         s.own(x + "/app", requester);
         s.own(x + "/app/own", requester, sharedGroup, 0644);
         ASSERT_EQ(::mknod(s.folder.host(x + "/app/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         ASSERT_EQ(::mkfifo(s.folder.host(x + "/app/fifo").c_str(), 0666), 0);
       },
       x + "/app", false, AppTrashHelperErrorCode::none, {{"", requester}, {"/own", requester}, {"/null", 0}, {"/fifo", 0}}},
      {"another user's file in a sticky folder of theirs",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/sticky/theirs", "theirs");
         s.own(x, requester);
         s.own(x + "/sticky", otherUser, otherUser, 01777);
         s.own(x + "/sticky/theirs", otherUser, otherUser, 0644);
       },
       x + "/sticky/theirs", false, AppTrashHelperErrorCode::notOwnedByRequester, {}},
      {"the requester's file in another user's sticky folder",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/sticky/mine", "mine");
         s.own(x, requester);
         s.own(x + "/sticky", otherUser, otherUser, 01777);
         s.own(x + "/sticky/mine", requester, requesterGroup, 0644);
       },
       x + "/sticky/mine", false, AppTrashHelperErrorCode::none, {{"", requester}}},
      {"a folder writable through a group the requester is in",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/team/doc", "doc");
         s.own(x, requester);
         s.own(x + "/team", otherUser, sharedGroup, 0775);
         s.own(x + "/team/doc", otherUser, sharedGroup, 0664);
       },
       x + "/team", false, AppTrashHelperErrorCode::none, {{"", otherUser}, {"/doc", otherUser}}},
      {"a folder of the requester's holding one they may not empty, which they may move all the same",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/mine/locked/doc", "doc");
         s.own(x, requester);
         s.own(x + "/mine", requester);
         s.own(x + "/mine/locked", otherUser, sharedGroup, 0755);
         s.own(x + "/mine/locked/doc", requester, requesterGroup, 0644);
       },
       x + "/mine", false, AppTrashHelperErrorCode::none, {{"", requester}, {"/locked", otherUser}, {"/locked/doc", requester}}},
      {"a folder of the requester's they may not write, so the kernel would not move it",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/readonly/doc", "doc");
         s.own(x, requester);
         s.own(x + "/readonly", requester, requesterGroup, 0555);
       },
       x + "/readonly", false, AppTrashHelperErrorCode::notOwnedByRequester, {}},
      {"a folder of the requester's whose group may write below",
       [&](RootScene& s) {
         s.folder.makeFile(x + "/mine/team/doc", "doc");
         s.own(x, requester);
         s.own(x + "/mine", requester);
         s.own(x + "/mine/team", otherUser, sharedGroup, 0775);
         s.own(x + "/mine/team/doc", otherUser, sharedGroup, 0664);
       },
       x + "/mine", false, AppTrashHelperErrorCode::none, {{"", requester}, {"/team", otherUser}, {"/team/doc", otherUser}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RootScene scene;
    c.make(scene);
    scene.authorizes = c.authorizes;
    const auto result = scene.move(c.item);
    EXPECT_EQ(result.errorCode, c.code) << result.message;
    if (c.code != AppTrashHelperErrorCode::none) {
      EXPECT_TRUE(scene.folder.exists(c.item));
      EXPECT_EQ(scene.authorizations, 1) << "the administrator is asked";
      continue;
    }
    ASSERT_TRUE(result.success);
    EXPECT_EQ(scene.authorizations, c.authorizes ? 1 : 0);
    for (const Entry& entry : c.after) {
      const auto status = scene.folder.status(*result.destinationPath + entry.path);
      EXPECT_EQ(status.st_uid, entry.owner) << entry.path;
      if (entry.owner == requester) {
        EXPECT_EQ(status.st_gid, requesterGroup) << entry.path;
      }
    }
  }
}

// The kernel refuses the group change of one entry deep in the item: the walk stops there, every
// group it changed before (the folders' too) is changed back, as the requester, and the item goes
// back where it was as it was.
TEST(AppTrashHelperOwnership, AsRootAFailedGroupChangeChangesBackEveryGroupItChanged) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "changing owners needs root";
  }
  // The system's calls, but for one entry the kernel is taken to refuse its group change or,
  // after that change, the clearing of its set-id bits.
  struct RefusingOne final : AppTrashHelperOwnership {
    AppTrashHelperSystemOwnership system;
    ino_t refused = 0;
    bool refusesClearing = false;
    bool changeOwner(int fd, const struct ::stat& status, uid_t uid, gid_t gid) override {
      return (refusesClearing || status.st_ino != refused) && system.changeOwner(fd, status, uid, gid);
    }
    bool clearSetIdBits(int fd, const struct ::stat& status) override {
      return !(refusesClearing && status.st_ino == refused) && system.clearSetIdBits(fd, status);
    }
    bool restoreMode(int fd, const struct ::stat& status, mode_t mode) override { return system.restoreMode(fd, status, mode); }
  };
  RootScene scene;
  const std::string item = "/home/u/.config/Tree";
  const std::vector<std::string> entries = {"", "/a", "/a/one", "/a/two", "/b", "/b/three", "/c", "/c/four"};
  for (const char* entry : {"/a/one", "/a/two", "/b/three", "/c/four"}) {
    scene.folder.makeFile(item + entry, "mine");
  }
  for (const std::string& entry : entries) {
    scene.own(item + entry, requester, sharedGroup, entry == "/a/one" || entry.empty() ? 02755 : 0755);
  }
  std::map<std::string, struct ::stat> before;
  for (const std::string& entry : entries) {
    before[entry] = scene.folder.status(item + entry);
  }
  // Whichever entry the walk reaches: each run refuses another, the folder itself last; and once
  // the folder's own set-id bit cannot be cleared after its group changed, when every group was
  // changed, the folder's own too.
  struct Refusal {
    std::string entry;
    bool clearing;
  };
  std::vector<Refusal> refusals;
  for (const std::string& entry : entries) {
    refusals.push_back({entry, false});
  }
  refusals.push_back({"", true});
  for (const Refusal& refusal : refusals) {
    const std::string& refused = refusal.entry;
    SCOPED_TRACE("refused: " + std::string(refusal.clearing ? "clearing " : "") + (refused.empty() ? std::string("the item") : refused));
    auto ownership = std::make_shared<RefusingOne>();
    ownership->refused = before[refused].st_ino;
    ownership->refusesClearing = refusal.clearing;
    auto settings = scene.folder.settings();
    settings.ownership = ownership;
    settings.lookUpUser = [](uid_t uid) -> std::optional<AppTrashHelperUser> {
      if (uid != requester) {
        return std::nullopt;
      }
      return AppTrashHelperUser{requester, requesterGroup, HelperTestFolder::home, {requesterGroup, sharedGroup}};
    };
    const auto result = AppTrashHelperService(requester, settings).moveToTrash(item);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::io) << result.message;
    for (const std::string& entry : entries) {
      const struct ::stat after = scene.folder.status(item + entry);
      EXPECT_EQ(after.st_ino, before[entry].st_ino) << entry << " is back where it was";
      EXPECT_EQ(after.st_gid, sharedGroup) << entry;
      EXPECT_EQ(after.st_mode & 07777, before[entry].st_mode & 07777) << entry;
    }
    EXPECT_FALSE(scene.folder.exists("/home/u/.local/share/Trash/info/Tree.trashinfo"));
  }
}
