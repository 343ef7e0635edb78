#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperTestFolder.hpp"

#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cerrno>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

namespace {

constexpr const char* trashFiles = "/home/u/.local/share/Trash/files/";
constexpr const char* trashInfo = "/home/u/.local/share/Trash/info/";

std::string codeName(const AppTrashHelperMoveResult& result) {
  return std::string(appTrashHelperErrorCodeName(result.errorCode));
}

} // namespace

TEST(AppTrashHelperService, MovesAnItemAndWritesTrashInformationTheTrashReaderTakes) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/Foo Bar/settings.ini", "x=1");
  auto service = folder.service();

  const auto result = service.moveToTrash("/home/u/.config/Foo Bar");

  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(result.destinationPath, std::string(trashFiles) + "Foo Bar");
  EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::none);
  EXPECT_TRUE(result.message.empty());
  EXPECT_FALSE(folder.exists("/home/u/.config/Foo Bar"));
  EXPECT_EQ(folder.read(std::string(trashFiles) + "Foo Bar/settings.ini"), "x=1");

  const std::string infoText = folder.read(std::string(trashInfo) + "Foo Bar.trashinfo");
  EXPECT_NE(infoText.find("Path=/home/u/.config/Foo%20Bar\n"), std::string::npos) << infoText;
  const auto info = platform::FreedesktopTrashInfo::parse(QByteArray::fromStdString(infoText));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->path.toStdString(), "/home/u/.config/Foo Bar");
  EXPECT_TRUE(info->deletionDate.isValid());
  for (const char* made : {"/home/u/.local", "/home/u/.local/share", "/home/u/.local/share/Trash",
                           "/home/u/.local/share/Trash/files", "/home/u/.local/share/Trash/info"}) {
    EXPECT_EQ(folder.status(made).st_mode & 07777, 0700u) << made;
  }
  EXPECT_EQ(folder.status(std::string(trashInfo) + "Foo Bar.trashinfo").st_mode & 07777, 0600u);
}

TEST(AppTrashHelperService, WhatTheHelperTrashesTheProgramsTrashPutsBack) {
  // Resolved from the real "/", so the recorded path is the one the program sees.
  HelperTestFolder folder;
  const std::string home = folder.host("/home/u").string();
  folder.makeFile("/home/u/.config/Foo Bar/settings.ini", "x=1");
  const int systemRoot = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  auto settings = folder.settings();
  settings.rootDirectoryFd = systemRoot;
  settings.lookUpUser = [home](uid_t uid) { return std::optional(AppTrashHelperUser{uid, ::getegid(), home}); };
  AppTrashHelperService service(::geteuid(), settings);
  const auto result = service.moveToTrash(home + "/.config/Foo Bar");
  ::close(systemRoot);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_EQ(*result.destinationPath, home + "/.local/share/Trash/files/Foo Bar");

  platform::FreedesktopTrash trash({QString::fromStdString(home + "/.local/share/Trash"), ::geteuid()});
  const auto putBack = trash.putBack(QString::fromStdString(*result.destinationPath));
  EXPECT_EQ(putBack.error, 0);
  EXPECT_EQ(putBack.restoredPath.toStdString(), home + "/.config/Foo Bar");
  EXPECT_EQ(folder.read("/home/u/.config/Foo Bar/settings.ini"), "x=1");
  EXPECT_FALSE(folder.exists("/home/u/.local/share/Trash/info/Foo Bar.trashinfo"));
}

TEST(AppTrashHelperService, TheTrashInformationKeepsNonAsciiNamesAsTheReaderDecodesThem) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/Zoë 日本%#?.conf");
  auto service = folder.service();
  ASSERT_TRUE(service.moveToTrash("/home/u/.config/Zoë 日本%#?.conf").success);
  const auto info = platform::FreedesktopTrashInfo::parse(
      QByteArray::fromStdString(folder.read(std::string(trashInfo) + "Zoë 日本%#?.conf.trashinfo")));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->path, QString::fromUtf8("/home/u/.config/Zoë 日本%#?.conf"));
}

TEST(AppTrashHelperService, ATakenNameGivesWayToTheNextNumber) {
  struct Row {
    std::string name;
    std::vector<std::string> takenFiles;  // already in Trash/files
    std::vector<std::string> takenInfos;  // a reservation without its item
    std::vector<std::string> danglingLinks;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"Foo.app", {"Foo.app"}, {}, {}, "Foo 2.app"},
      {"Foo.app", {"Foo.app", "Foo 2.app"}, {}, {}, "Foo 3.app"},
      {"Foo.app", {}, {"Foo.app"}, {}, "Foo 2.app"},
      {"Foo.app", {}, {}, {"Foo.app"}, "Foo 2.app"},
      {"README", {"README"}, {}, {}, "README 2"},
      {"archive.tar.gz", {"archive.tar.gz"}, {}, {}, "archive.tar 2.gz"},
      {".hidden", {".hidden"}, {}, {}, ".hidden 2"},
      {"Foo.app", {}, {}, {}, "Foo.app"},
  };
  for (const auto& row : rows) {
    HelperTestFolder folder;
    folder.makeFile("/home/u/.config/" + row.name, "mine");
    for (const auto& taken : row.takenFiles) {
      folder.makeFile(trashFiles + taken, "theirs");
    }
    for (const auto& taken : row.takenInfos) {
      folder.makeFile(trashInfo + taken + ".trashinfo", "[Trash Info]\nPath=/elsewhere\n");
    }
    for (const auto& link : row.danglingLinks) {
      folder.makeLink(trashFiles + link, "/nowhere/at/all");
    }
    auto service = folder.service();
    const auto result = service.moveToTrash("/home/u/.config/" + row.name);
    ASSERT_TRUE(result.success) << row.expected << ": " << result.message;
    EXPECT_EQ(result.destinationPath, trashFiles + row.expected);
    EXPECT_EQ(folder.read(trashFiles + row.expected), "mine") << row.expected;
    EXPECT_TRUE(folder.exists(trashInfo + row.expected + ".trashinfo")) << row.expected;
    for (const auto& taken : row.takenFiles) {
      EXPECT_EQ(folder.read(trashFiles + taken), "theirs") << taken;
    }
    for (const auto& taken : row.takenInfos) {
      EXPECT_NE(folder.read(trashInfo + taken + ".trashinfo").find("/elsewhere"), std::string::npos);
    }
  }
}

TEST(AppTrashHelperService, AFailedRenameDropsItsReservation) {
  HelperTestFolder folder;
  auto service = folder.service();
  // The parent opens, the item does not: no reservation is ever made.
  EXPECT_EQ(codeName(service.moveToTrash("/home/u/.config/absent")), "missing");
  folder.makeFolder("/home/u/.config/loop/sub");
  auto settings = folder.settings();
  settings.beforeRename = [&folder] {
    // The item vanishes between the checks and the rename.
    std::filesystem::rename(folder.host("/home/u/.config/loop"), folder.host("/home/u/.config/gone"));
  };
  AppTrashHelperService racing(::geteuid(), settings);
  const auto result = racing.moveToTrash("/home/u/.config/loop");
  EXPECT_EQ(codeName(result), "missing");
  EXPECT_FALSE(folder.exists(std::string(trashInfo) + "loop.trashinfo"));
  EXPECT_FALSE(folder.exists(std::string(trashFiles) + "loop"));
}

TEST(AppTrashHelperService, ALinkAsItemParentOrTrashIsRefused) {
  struct Row {
    const char* name;
    std::function<void(HelperTestFolder&)> arrange;
    std::string path;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"item is a link",
       [](HelperTestFolder& f) { f.makeLink("/home/u/.config/item", f.host("/etc/outside/secret")); },
       "/home/u/.config/item", "symbolicLink"},
      {"parent is a link",
       [](HelperTestFolder& f) { f.makeLink("/home/u/.config/dir", f.host("/etc/outside")); },
       "/home/u/.config/dir/secret", "symbolicLink"},
      {".local is a link",
       [](HelperTestFolder& f) {
         f.makeLink("/home/u/.local", f.host("/etc/outside"));
       },
       "/home/u/.local/share/secret", "symbolicLink"},
      {"Trash is a link",
       [](HelperTestFolder& f) {
         f.makeFile("/home/u/.config/item");
         f.makeFolder("/home/u/.local/share");
         f.makeLink("/home/u/.local/share/Trash", f.host("/etc/outside"));
       },
       "/home/u/.config/item", "permissionDenied"},
      {"Trash files is a link",
       [](HelperTestFolder& f) {
         f.makeFile("/home/u/.config/item");
         f.makeFolder("/home/u/.local/share/Trash/info");
         f.makeLink("/home/u/.local/share/Trash/files", f.host("/etc/outside"));
       },
       "/home/u/.config/item", "permissionDenied"},
      {"Trash is a plain file",
       [](HelperTestFolder& f) {
         f.makeFile("/home/u/.config/item");
         f.makeFile("/home/u/.local/share/Trash");
       },
       "/home/u/.config/item", "permissionDenied"},
      {"Trash is other-writable above it",
       [](HelperTestFolder& f) {
         f.makeFile("/home/u/.config/item");
         f.makeFolder("/home/u/.local/share");
         std::filesystem::permissions(f.host("/home/u/.local/share"), std::filesystem::perms(0777));
       },
       "/home/u/.config/item", "permissionDenied"},
      {"Trash info is group-writable",
       [](HelperTestFolder& f) {
         f.makeFile("/home/u/.config/item");
         f.makeFolder("/home/u/.local/share/Trash/info");
         std::filesystem::permissions(f.host("/home/u/.local/share/Trash/info"), std::filesystem::perms(0770));
       },
       "/home/u/.config/item", "permissionDenied"},
      {"Trash is group-writable",
       [](HelperTestFolder& f) {
         f.makeFile("/home/u/.config/item");
         f.makeFolder("/home/u/.local/share/Trash");
         std::filesystem::permissions(f.host("/home/u/.local/share/Trash"), std::filesystem::perms(0770));
       },
       "/home/u/.config/item", "permissionDenied"},
  };
  for (const auto& row : rows) {
    HelperTestFolder folder;
    folder.makeFile("/etc/outside/secret", "root's");
    row.arrange(folder);
    auto service = folder.service();
    const auto result = service.moveToTrash(row.path);
    EXPECT_FALSE(result.success) << row.name;
    EXPECT_EQ(codeName(result), row.expected) << row.name << ": " << result.message;
    EXPECT_FALSE(result.destinationPath.has_value()) << row.name;
    EXPECT_EQ(folder.read("/etc/outside/secret"), "root's") << row.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.host("/etc/outside")), {}), 1) << row.name;
    EXPECT_TRUE(folder.ownership->changes().empty()) << row.name;
  }
}

TEST(AppTrashHelperService, AGroupWritableFolderAboveTheTrashIsTheUsersPrivateGroupsToo) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/item");
  folder.makeFolder("/home/u/.local/share");
  std::filesystem::permissions(folder.host("/home/u/.local"), std::filesystem::perms(0775));
  std::filesystem::permissions(folder.host("/home/u/.local/share"), std::filesystem::perms(0775));
  auto service = folder.service();
  EXPECT_TRUE(service.moveToTrash("/home/u/.config/item").success);
}

TEST(AppTrashHelperService, ATrashFolderOfAnotherOwnerIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a folder to another user";
  }
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/item");
  folder.makeFolder("/home/u/.local/share/Trash/files");
  ASSERT_EQ(::chown(folder.host("/home/u/.local/share/Trash/files").c_str(), 4242, 4242), 0);
  auto service = folder.service();
  EXPECT_EQ(codeName(service.moveToTrash("/home/u/.config/item")), "permissionDenied");
  EXPECT_TRUE(folder.exists("/home/u/.config/item"));
}

TEST(AppTrashHelperService, PolicyRefusalsComeBeforeTheDiskIsTouched) {
  struct Row {
    std::string path;
    std::string expected;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"relative/path", "invalidPath", "文件路径不安全，后台卸载服务拒绝删除。"},
      {"/home/u/.config/../.ssh", "invalidPath", "文件路径不安全，后台卸载服务拒绝删除。"},
      {"/home/u/.config/item/", "invalidPath", "文件路径不安全，后台卸载服务拒绝删除。"},
      {"/home/u/Documents/item", "dangerousPath", "这是系统关键位置，后台卸载服务拒绝删除。"},
      {"/home/u/.config", "dangerousPath", "这是系统关键位置，后台卸载服务拒绝删除。"},
      {"/etc/outside/secret", "dangerousPath", "这是系统关键位置，后台卸载服务拒绝删除。"},
  };
  for (const auto& row : rows) {
    HelperTestFolder folder;
    folder.makeFile("/home/u/Documents/item");
    folder.makeFile("/etc/outside/secret");
    auto service = folder.service();
    const auto result = service.moveToTrash(row.path);
    EXPECT_EQ(codeName(result), row.expected) << row.path;
    EXPECT_EQ(result.message, row.message) << row.path;
    EXPECT_FALSE(folder.exists("/home/u/.local")) << row.path;
  }
}

TEST(AppTrashHelperService, AnUnknownUserIsRefused) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/item");
  AppTrashHelperService stranger(::geteuid() + 1, folder.settings());
  const auto result = stranger.moveToTrash("/home/u/.config/item");
  EXPECT_EQ(codeName(result), "permissionDenied");
  EXPECT_EQ(result.message, "无法确认当前用户，后台卸载服务已停止操作。");
}

TEST(AppTrashHelperService, OutsideTheHomeAMoveNeedsAuthorisationAndNoPackageFile) {
  HelperTestFolder folder;
  folder.makeFile("/opt/vendor/app.bin");
  folder.makeFile("/opt/mine/tool");
  ASSERT_TRUE(folder.packages->addList("/.\n/opt\n/opt/vendor\n/opt/vendor/app.bin\n"));
  folder.packages->finish();
  folder.applications = {{"/usr/share/applications/mine.desktop", "/opt/mine/tool", "/opt/mine/tool"},
                         {"/usr/share/applications/vendor.desktop", "/opt/vendor/app.bin", "/opt/vendor/app.bin"}};

  {
    auto service = folder.service();
    EXPECT_EQ(codeName(service.moveToTrash("/opt/mine")), "permissionDenied");
    EXPECT_EQ(folder.authorizationRequests, std::vector<std::string>{"/opt/mine"});
    EXPECT_TRUE(folder.exists("/opt/mine/tool"));
  }
  folder.authorizes = true;
  {
    auto service = folder.service();
    EXPECT_EQ(codeName(service.moveToTrash("/opt/vendor")), "dangerousPath");
    EXPECT_EQ(codeName(service.moveToTrash("/opt/vendor/app.bin")), "dangerousPath");
    const auto moved = service.moveToTrash("/opt/mine");
    ASSERT_TRUE(moved.success) << moved.message;
    EXPECT_FALSE(folder.exists("/opt/mine"));
    EXPECT_TRUE(folder.exists("/opt/vendor/app.bin"));
  }
  {
    // Without the package lists nothing outside the home moves.
    folder.makeFile("/opt/other/tool");
    auto settings = folder.settings();
    settings.packageFiles = nullptr;
    AppTrashHelperService unknowing(::geteuid(), settings);
    EXPECT_EQ(codeName(unknowing.moveToTrash("/opt/other")), "dangerousPath");
    EXPECT_TRUE(folder.exists("/opt/other/tool"));
  }
  // Inside the home no authorisation is asked.
  folder.authorizationRequests.clear();
  folder.makeFile("/home/u/.cache/thing");
  auto service = folder.service();
  EXPECT_TRUE(service.moveToTrash("/home/u/.cache/thing").success);
  EXPECT_TRUE(folder.authorizationRequests.empty());
}

// Under /opt and /usr/local what is not an application's own is refused before polkit is asked,
// however the administrator would answer.
TEST(AppTrashHelperService, WhatIsNoApplicationsOwnNeverReachesTheAdministrator) {
  HelperTestFolder folder;
  folder.makeFile("/opt/Foo/bin/foo");
  folder.makeFile("/opt/admin-made/notes.txt");
  folder.makeFile("/usr/local/share/sgml/catalog");
  folder.applications = {{"/usr/share/applications/foo.desktop", "/opt/Foo/bin/foo", "/opt/Foo/bin/foo"}};
  folder.authorizes = true;
  auto service = folder.service();
  for (const char* path : {"/opt/admin-made", "/opt/admin-made/notes.txt", "/opt", "/usr/local/share/sgml", "/usr/local/share/sgml/catalog"}) {
    EXPECT_EQ(codeName(service.moveToTrash(path)), "dangerousPath") << path;
    EXPECT_TRUE(folder.exists(path)) << path;
  }
  EXPECT_TRUE(folder.authorizationRequests.empty());
  const auto moved = service.moveToTrash("/opt/Foo");
  ASSERT_TRUE(moved.success) << moved.message;
  EXPECT_EQ(folder.authorizationRequests, std::vector<std::string>{"/opt/Foo"});
}

TEST(AppTrashHelperService, MissingOrUnreadablePiecesAreNotReportedAsLinks) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/plain-file");
  auto service = folder.service();
  EXPECT_EQ(codeName(service.moveToTrash("/home/u/.config/absent/item")), "missing");
  EXPECT_EQ(codeName(service.moveToTrash("/home/u/.config/plain-file/item")), "missing");
  EXPECT_EQ(codeName(service.moveToTrash("/home/u/.config/absent")), "missing");
  if (::geteuid() != 0) {
    folder.makeFile("/home/u/.config/locked/item");
    std::filesystem::permissions(folder.host("/home/u/.config/locked"), std::filesystem::perms::none);
    // Behind a folder the requester cannot search: only an administrator could move it.
    EXPECT_EQ(codeName(service.moveToTrash("/home/u/.config/locked/item")), "notOwnedByRequester");
    std::filesystem::permissions(folder.host("/home/u/.config/locked"), std::filesystem::perms::owner_all);
  }
}

TEST(AppTrashHelperService, EachErrnoHasItsCode) {
  const std::vector<std::pair<int, std::string>> rows = {
      {EPERM, "permissionDenied"}, {EACCES, "permissionDenied"}, {EAGAIN, "busy"},     {EBUSY, "busy"},
      {ETXTBSY, "busy"},           {EEXIST, "collision"},       {ENOTEMPTY, "collision"}, {EXDEV, "io"},
      {ELOOP, "symbolicLink"},     {ENOENT, "missing"},         {ENOTDIR, "missing"},  {EIO, "io"},
      {ENOSPC, "io"},
  };
  for (const auto& [error, expected] : rows) {
    const auto result = AppTrashHelperService::failureResult(error);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(codeName(result), expected) << error;
    EXPECT_FALSE(result.message.empty()) << error;
  }
  EXPECT_EQ(AppTrashHelperService::failureResult(EXDEV).message, "这个位置和废纸篓不在同一个磁盘，无法安全移动。");
  EXPECT_EQ(AppTrashHelperService::failureResult(ENOSPC).message.rfind("没能移到废纸篓：", 0), 0u);
}

TEST(AppTrashHelperService, AnImmutableItemIsRefusedBeforeTheTrashIsTouched) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/locked");
  const std::string host = folder.host("/home/u/.config/locked").string();
  if (std::system(("chattr +i '" + host + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system or user cannot set the immutable flag";
  }
  auto service = folder.service();
  const auto result = service.moveToTrash("/home/u/.config/locked");
  std::system(("chattr -i '" + host + "'").c_str());
  EXPECT_EQ(codeName(result), "immutable");
  EXPECT_FALSE(folder.exists("/home/u/.local/share/Trash"));
}

TEST(AppTrashHelperService, EveryRequestGetsOneJournalLineAndOneReply) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/a\"b");
  auto service = folder.service();
  EXPECT_EQ(service.healthCheck(), 1u);
  const auto health = service.handle({1, AppTrashHelperOperation::healthCheck, ""});
  EXPECT_TRUE(health.ok);
  EXPECT_EQ(health.id, 1u);
  const auto moved = service.handle({2, AppTrashHelperOperation::trashItem, "/home/u/.config/a\"b"});
  EXPECT_TRUE(moved.ok);
  EXPECT_EQ(moved.trashedPath, std::string(trashFiles) + "a\"b");
  const auto refused = service.handle({3, AppTrashHelperOperation::trashItem, "/etc/x\ny"});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.errorCode, AppTrashHelperErrorCode::invalidPath);
  EXPECT_TRUE(encodeAppTrashHelperReply(refused).has_value());
  ASSERT_EQ(folder.journal.size(), 3u);
  EXPECT_EQ(folder.journal[0], "request=1 uid=" + std::to_string(::geteuid()) + " operation=healthCheck result=none");
  EXPECT_NE(folder.journal[1].find("path=\"/home/u/.config/a\\\"b\" result=none destination="), std::string::npos)
      << folder.journal[1];
  EXPECT_NE(folder.journal[2].find("path=\"/etc/x\\x0Ay\" result=invalidPath"), std::string::npos) << folder.journal[2];
}

// A group change the kernel refuses after the move is no success: the item goes back where it
// was and its Trash information with it.
TEST(AppTrashHelperService, AFailedGroupChangePutsTheItemBackAndIsAFailure) {
  HelperTestFolder folder;
  folder.makeFile("/home/u/.config/app/settings.json", "{}");
  folder.ownership->refuses = true;
  const auto result = folder.service().moveToTrash("/home/u/.config/app");
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.errorCode, AppTrashHelperErrorCode::io) << result.message;
  EXPECT_FALSE(result.destinationPath.has_value());
  EXPECT_EQ(folder.read("/home/u/.config/app/settings.json"), "{}");
  EXPECT_FALSE(folder.exists("/home/u/.local/share/Trash/files/app"));
  EXPECT_FALSE(folder.exists("/home/u/.local/share/Trash/info/app.trashinfo"));
  ASSERT_EQ(folder.journal.size(), 1u);
  EXPECT_NE(folder.journal[0].find("could not be changed; of the 0 changed before, 0 were changed back; it was put back"),
            std::string::npos)
      << folder.journal[0];
}

// A home behind a link is followed only where no one but root (here: the helper's own user)
// could have set the link: a link of its own in a folder others may write is not followed.
TEST(AppTrashHelperService, AHomeIsFollowedOnlyThroughLinksInFoldersOfTheHelpersAlone) {
  struct Case {
    mode_t folderMode;
    bool followed;
  };
  for (const Case c : {Case{0755, true}, Case{0775, false}, Case{0777, false}, Case{01777, false}, Case{0757, false}}) {
    SCOPED_TRACE(std::to_string(c.folderMode));
    HelperTestFolder folder;
    folder.makeFolder("/var/home/u");
    folder.makeFolder("/links");
    folder.makeLink("/links/home", "/var/home");
    std::filesystem::permissions(folder.host("/links"), std::filesystem::perms(c.folderMode));
    const AppTrashHelperFileDescriptor root(::open(folder.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto real = appTrashHelperRealPathThroughRootsLinks(root.get(), "/links/home/u");
    if (c.followed) {
      EXPECT_EQ(real, std::optional<std::string>("/var/home/u"));
    } else {
      EXPECT_EQ(real, std::nullopt);
    }
    std::filesystem::permissions(folder.host("/links"), std::filesystem::perms(0755));
  }
}

// A folder of another owner exchanged for the checked one while the administrator is about to be
// asked: the question names the owner of the entry the checks hold, and the move, comparing with
// that same entry, takes neither; both stay where they are.
TEST(AppTrashHelperService, TheQuestionNamesTheEntryTheChecksHoldAndASwappedOneDoesNotMove) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give folders to other users";
  }
  constexpr uid_t checkedOwner = 60002;
  constexpr uid_t swappedOwner = 60003;
  HelperTestFolder folder;
  folder.makeFile("/opt/box/run", "checked");
  folder.makeFile("/opt/other/run", "swapped in");
  ASSERT_EQ(::chown(folder.host("/opt/box").c_str(), checkedOwner, checkedOwner), 0);
  ASSERT_EQ(::chown(folder.host("/opt/other").c_str(), swappedOwner, swappedOwner), 0);
  folder.applications = {{"/usr/share/applications/box.desktop", "/opt/box/run", "/opt/box/run"}};
  folder.authorizes = true;
  auto settings = folder.settings();
  settings.beforeQuestion = [&] {
    ASSERT_EQ(::renameat2(AT_FDCWD, folder.host("/opt/box").c_str(), AT_FDCWD, folder.host("/opt/other").c_str(), RENAME_EXCHANGE), 0);
  };
  AppTrashHelperService service(::geteuid(), settings);
  const auto result = service.moveToTrash("/opt/box");
  ASSERT_EQ(folder.authorizationOwners.size(), 1u);
  EXPECT_EQ(folder.authorizationOwners[0], std::optional<uid_t>(checkedOwner));
  EXPECT_EQ(folder.authorizationRequests, std::vector<std::string>{"/opt/box"});
  EXPECT_FALSE(result.success);
  EXPECT_EQ(codeName(result), "symbolicLink") << result.message;
  EXPECT_EQ(folder.read("/opt/box/run"), "swapped in");
  EXPECT_EQ(folder.read("/opt/other/run"), "checked");
  EXPECT_FALSE(folder.exists(std::string(trashFiles) + "box"));
}
