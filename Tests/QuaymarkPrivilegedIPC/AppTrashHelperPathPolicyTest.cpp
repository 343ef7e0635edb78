#include "AppTrashHelperPathPolicy.hpp"
#include "DpkgFileListIndex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quaymark;

namespace {

struct PolicyRow {
  std::string path;
  std::optional<AppTrashHelperErrorCode> expected;
};

constexpr auto invalid = AppTrashHelperErrorCode::invalidPath;
constexpr auto dangerous = AppTrashHelperErrorCode::dangerousPath;

std::string describe(const std::optional<AppTrashHelperErrorCode>& code) {
  return code ? std::string(appTrashHelperErrorCodeName(*code)) : "allowed";
}

} // namespace

TEST(AppTrashHelperPathPolicy, TheMacTableAnswersEachRow) {
  const std::vector<PolicyRow> rows = {
      {"/", invalid},
      {"", invalid},
      {"Applications/Foo.app", invalid},
      {"/Applications/../Library/Foo.app", invalid},
      {"/Applications/Foo\n.app", invalid},
      {"/Applications/Foo\t.app", invalid},
      {"/Applications/Foo\xE2\x80\xAE" "ppa.exe", invalid}, // a right-to-left override
      {"/Applications/Foo.app/", invalid},
      {"/Applications/./Foo.app", invalid},
      {"/Applications//Foo.app", invalid},
      {"/Applications/Fo\xFFo.app", invalid},
      {"/Applications/Foo.app", std::nullopt},
      {"/Applications/Tools/Foo.app", std::nullopt},
      {"/Applications/FOO.APP", std::nullopt},
      {"/Applications/Outer.app/Contents/Inner.app", std::nullopt},
      {"/Applications/Finder.app", dangerous},
      {"/Applications/Safari.app", dangerous},
      {"/Applications/safari.app", dangerous}, // the same bundle on a case-folding volume
      {"/APPLICATIONS/SAFARI.APP", dangerous},
      {"/applications/Finder.App", dangerous},
      {"/Applications/Foo.app/Contents/Info.plist", dangerous},
      {"/Applications/Utilities", dangerous},
      {"/Users/a/Library/Caches/com.foo", std::nullopt},
      {"/Users/a/Library", dangerous},
      {"/Users/a/Documents/x", dangerous},
      {"/Users/b/Library/Caches/com.foo", dangerous},
      {"/Users/ab/Library/Caches/com.foo", dangerous},
      {"/Library/LaunchDaemons/com.foo.plist", std::nullopt},
      {"/Library/Screen Savers/Foo.saver", std::nullopt},
      {"/Library/Application Support/Foo", std::nullopt},
      {"/Library/Application Supportive/Foo", dangerous},
      {"/Library/Fonts/Foo.ttf", dangerous},
      {"/private/var/db/receipts/com.foo.bom", std::nullopt},
      {"/System/Library/Foo", dangerous},
      {"/usr/bin/foo", dangerous},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(AppTrashHelperPathPolicy::validate(row.path, "/Users/a")), describe(row.expected)) << row.path;
  }
  EXPECT_EQ(AppTrashHelperPathPolicy::validate("/Users/a/Library/x", "/Users/a/"), std::nullopt);
}

TEST(AppTrashHelperPathPolicy, TheLinuxTableAnswersEachRow) {
  const std::vector<PolicyRow> rows = {
      {"/home/a/.config/foo", std::nullopt},
      {"/home/a/.config/foo/bar.conf", std::nullopt},
      {"/home/a/.local/share/foo", std::nullopt},
      {"/home/a/.local/state/foo", std::nullopt},
      {"/home/a/.cache/foo", std::nullopt},
      {"/home/a/.var/app/org.foo.Foo", std::nullopt},
      {"/home/a/Applications/Foo.AppImage", std::nullopt},
      {"/opt/foo", std::nullopt},
      {"/usr/local/share/applications/foo.desktop", std::nullopt},
      {"/etc/xdg/autostart/foo.desktop", std::nullopt},
      {"/home/a/.config", dangerous},
      {"/home/a/.config/", invalid},
      {"/home/a/.local/share", dangerous},
      {"/home/a/.local", dangerous},
      {"/home/a/.ssh/id_ed25519", dangerous},
      {"/home/a/Documents/report.odt", dangerous},
      {"/home/a/.configs/foo", dangerous},
      {"/home/ab/.config/foo", dangerous},
      {"/home/b/.config/foo", dangerous},
      {"/home/a/.local/share/../../.ssh", invalid},
      {"/opt", dangerous},
      {"/optional/foo", dangerous},
      {"/usr/local", dangerous},
      {"/usr/localx/foo", dangerous},
      {"/usr/bin/foo", dangerous},
      {"/etc/xdg/foo", dangerous},
      {"/etc/passwd", dangerous},
      {"/OPT/foo", dangerous}, // this file system keeps case
      {"/opt/foo\x7f", invalid},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(AppTrashHelperPathPolicy::validateLinux(row.path, "/home/a", nullptr)), describe(row.expected))
        << row.path;
  }
}

// The folders every install below /usr/local, /opt or ~/.local shares are refused as themselves,
// as the home's own folders are; what they hold, and an application's own folder, may move.
TEST(AppTrashHelperPathPolicy, TheSharedFoldersOfAHierarchyAreRefusedAsThemselves) {
  const std::vector<PolicyRow> rows = {
      {"/usr/local/bin", dangerous},
      {"/usr/local/sbin", dangerous},
      {"/usr/local/lib", dangerous},
      {"/usr/local/lib64", dangerous},
      {"/usr/local/libexec", dangerous},
      {"/usr/local/include", dangerous},
      {"/usr/local/etc", dangerous},
      {"/usr/local/games", dangerous},
      {"/usr/local/man", dangerous},
      {"/usr/local/src", dangerous},
      {"/usr/local/share", dangerous},
      {"/usr/local/share/applications", dangerous},
      {"/usr/local/share/icons", dangerous},
      {"/usr/local/share/icons/hicolor", dangerous},
      {"/usr/local/share/icons/hicolor/48x48", dangerous},
      {"/usr/local/share/icons/hicolor/48x48/apps", dangerous},
      {"/usr/local/share/man", dangerous},
      {"/usr/local/share/man/man1", dangerous},
      {"/usr/local/share/man/man3pm", dangerous},
      {"/usr/local/share/man/de", dangerous},
      {"/usr/local/share/man/de/man1", dangerous},
      {"/usr/local/man/man8", dangerous},
      {"/usr/local/share/locale", dangerous},
      {"/usr/local/share/locale/zh_CN", dangerous},
      {"/usr/local/share/locale/zh_CN/LC_MESSAGES", dangerous},
      {"/usr/local/share/mime/packages", dangerous},
      {"/usr/local/share/dbus-1/services", dangerous},
      {"/usr/local/share/polkit-1/actions", dangerous},
      {"/usr/local/lib/systemd/system", dangerous},
      {"/usr/local/lib/python3.11", dangerous},
      {"/usr/local/lib/python3.11/dist-packages", dangerous},
      {"/usr/local/lib/pkgconfig", dangerous},
      {"/usr/local/etc/xdg/autostart", dangerous},
      {"/opt/bin", dangerous},
      {"/opt/lib", dangerous},
      {"/opt/share/applications", dangerous},
      {"/home/a/.local/share/applications", dangerous},
      {"/home/a/.local/share/icons/hicolor/scalable/apps", dangerous},
      {"/home/a/.local/share/Trash", dangerous},
      {"/home/a/.local/share/Trash/files/Old", dangerous},
      {"/home/a/.config/autostart", dangerous},
      {"/home/a/.config/systemd/user", dangerous},
      // What they hold, and a program's own folder.
      {"/usr/local/bin/foo", std::nullopt},
      {"/usr/local/lib/libfoo.so.1", std::nullopt},
      {"/usr/local/lib/foo", std::nullopt},
      {"/usr/local/share/foo", std::nullopt},
      {"/usr/local/share/applications/foo.desktop", std::nullopt},
      {"/usr/local/share/icons/hicolor/48x48/apps/foo.png", std::nullopt},
      {"/usr/local/share/icons/Foo-Theme", std::nullopt},
      {"/usr/local/share/man/man1/foo.1", std::nullopt},
      {"/usr/local/share/man/man1/manage.1", std::nullopt},
      {"/usr/local/share/locale/zh_CN/LC_MESSAGES/foo.mo", std::nullopt},
      {"/usr/local/lib/python3.11/dist-packages/foo", std::nullopt},
      {"/usr/local/binary", std::nullopt},
      {"/opt/foo", std::nullopt},
      {"/opt/foo/bin", std::nullopt},
      {"/opt/foo/share/applications", std::nullopt},
      {"/home/a/.local/share/foo", std::nullopt},
      {"/home/a/.local/share/applications/foo.desktop", std::nullopt},
      {"/home/a/.config/autostart/foo.desktop", std::nullopt},
      {"/home/a/.config/foo/share/applications", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(AppTrashHelperPathPolicy::validateLinux(row.path, "/home/a", nullptr)), describe(row.expected))
        << row.path;
  }
}

TEST(AppTrashHelperPathPolicy, AHomeThatIsRootOrMalformedGivesNoHomeFolders) {
  for (const char* home : {"/", "", "relative/home", "/home/../a", "/home/a\n"}) {
    EXPECT_EQ(AppTrashHelperPathPolicy::validateLinux("/home/a/.config/foo", home, nullptr), dangerous) << home;
    EXPECT_EQ(AppTrashHelperPathPolicy::validateLinux("/.config/foo", home, nullptr), dangerous) << home;
    EXPECT_TRUE(AppTrashHelperPathPolicy::requiresAuthorization("/.config/foo", home)) << home;
  }
  EXPECT_EQ(AppTrashHelperPathPolicy::validateLinux("/home/a/.config/foo", "/home/a//", nullptr), std::nullopt);
}

TEST(AppTrashHelperPathPolicy, OnlyPathsOutsideTheHomeNeedAuthorisation) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"/home/a/.config/foo", false},
      {"/home/a/Applications/Foo.AppImage", false},
      {"/home/ab/.config/foo", true},
      {"/home/a", true},
      {"/opt/foo", true},
      {"/usr/local/bin/foo", true},
      {"/home/a/../b/.config/x", true},
  };
  for (const auto& [path, needs] : rows) {
    EXPECT_EQ(AppTrashHelperPathPolicy::requiresAuthorization(path, "/home/a"), needs) << path;
  }
}

TEST(AppTrashHelperPathPolicy, WhatAPackageOwnsOrHoldsIsNeverMoved) {
  DpkgFileListIndex index;
  ASSERT_TRUE(index.addList("/.\n/opt\n/opt/vendor\n/opt/vendor/app\n/opt/vendor/app/app.bin\n"
                            "/usr/local/share/applications/vendor.desktop\n/etc/xdg/autostart/vendor.desktop\n"));
  index.finish();
  const std::vector<PolicyRow> rows = {
      {"/opt/vendor", dangerous},                   // holds a package's files
      {"/opt/vendor/app", dangerous},               // listed and holds
      {"/opt/vendor/app/app.bin", dangerous},       // listed
      {"/opt/vendor-tools", std::nullopt},          // a sibling whose name begins the same
      {"/opt/vendor/app.d", std::nullopt},
      {"/opt/other", std::nullopt},
      {"/usr/local/share/applications/vendor.desktop", dangerous},
      {"/usr/local/share/applications/mine.desktop", std::nullopt},
      {"/etc/xdg/autostart/vendor.desktop", dangerous},
      {"/home/a/.config/vendor", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(AppTrashHelperPathPolicy::validateLinux(row.path, "/home/a", &index)), describe(row.expected))
        << row.path;
  }
}

TEST(AppTrashHelperPathPolicy, AnIncompletePackageIndexRefusesEveryPath) {
  DpkgFileListIndex index;
  index.markIncomplete();
  index.finish();
  EXPECT_EQ(AppTrashHelperPathPolicy::validateLinux("/opt/mine", "/home/a", &index), dangerous);
  DpkgFileListIndex unfinished;
  ASSERT_TRUE(unfinished.addList("/usr/bin/x\n"));
  EXPECT_EQ(AppTrashHelperPathPolicy::validateLinux("/opt/mine", "/home/a", &unfinished), dangerous);
}

TEST(DpkgFileListIndex, ParsingKeepsOnlyAbsolutePathLines) {
  constexpr char raw[] = "/.\n/usr\r\n/usr/share/doc/\nrelative/path\n\n/bad\0nul\n/last";
  const std::string text(raw, sizeof raw - 1);
  EXPECT_EQ(DpkgFileListIndex::parseList(text),
            (std::vector<std::string>{"/usr", "/usr/share/doc", "/last"}));
  EXPECT_TRUE(DpkgFileListIndex::parseList(std::string(5000, '/')).empty());
}

// No folder under /usr/local moves, whatever its name; /opt's install folders and home folders do.
TEST(AppTrashHelperPathPolicy, UnderUsrLocalNoFolderMoves) {
  for (const char* path : {"/usr/local/share/sgml", "/usr/local/share/xml", "/usr/local/share/texmf", "/usr/local/ssl",
                           "/usr/local/share/quaymark-unknown"}) {
    EXPECT_FALSE(AppTrashHelperPathPolicy::allowsFolder(path)) << path;
  }
  for (const char* path : {"/opt/Foo", "/opt/Foo/lib", "/home/u/.config/Foo"}) {
    EXPECT_TRUE(AppTrashHelperPathPolicy::allowsFolder(path)) << path;
  }
}

// Under /opt and /usr/local only an installed application's own items move: its entry, its
// program and its install folder with what that holds; never a folder the hierarchy, another
// application or the administrator made.
TEST(AppTrashHelperPathPolicy, UnderOptAndUsrLocalOnlyAnApplicationsOwnItemsMove) {
  const std::vector<AppTrashHelperInstalledApplication> applications = {
      {"/usr/share/applications/foo.desktop", "/opt/Foo/bin/foo", "/opt/Foo/bin/foo"},
      {"/usr/local/share/applications/bar.desktop", "/usr/local/bin/bar", "/opt/vendor/bar/bar-bin"},
      {"/usr/share/applications/chrome.desktop", "/opt/google/chrome/chrome", "/opt/google/chrome/chrome"},
      {"/usr/share/applications/lib.desktop", "/opt/Lib/lib/x86_64-linux-gnu/run", ""},
      {"/usr/local/share/applications/tool.desktop", "/usr/local/lib/tool/tool", ""},
      {"/usr/local/share/applications/shared.desktop", "/opt/share/applications/x", ""},
      {"/usr/share/applications/system.desktop", "/usr/bin/system", "/usr/bin/system"},
  };
  const std::vector<std::pair<std::string, bool>> rows = {
      {"/opt/Foo", true},                                   // the install folder
      {"/opt/Foo/bin", true},                               // inside it
      {"/opt/Foo/bin/foo", true},                           // the program
      {"/opt/Foo/share/icons/foo.png", true},
      {"/opt/vendor", false},                               // a vendor's folder, which may hold others
      {"/opt/vendor/bar", true},                            // the folder of the real program
      {"/opt/vendor/bar/bar-bin", true},
      {"/opt/google", false},                               // the vendor's, not Chrome's
      {"/opt/google/earth", false},                         // the vendor's other folder, no entry
      {"/opt/google/chrome", true},
      {"/opt/google/chrome/locales/en.pak", true},
      {"/opt/Lib", true},                                   // above the hierarchy folders it runs from
      {"/opt/Lib/lib/x86_64-linux-gnu", true},
      {"/usr/local/bin/bar", true},                         // the program the entry names
      {"/usr/local/share/applications/bar.desktop", true},  // the entry
      {"/usr/local/lib/tool", true},                        // below a shared folder, the first that is not
      {"/usr/local/lib/tool/tool", true},
      {"/opt", false},
      {"/usr/local", false},
      {"/opt/Fo", false},                                   // a sibling whose name begins the same
      {"/opt/Foobar", false},
      {"/opt/admin-made", false},                           // no application runs from it
      {"/opt/admin-made/notes.txt", false},
      {"/opt/share", false},                                // the hierarchy's, whoever runs from it
      {"/opt/share/applications", false},
      {"/opt/share/applications/x", true},                  // the program itself is the application's
      {"/usr/local/bin", false},
      {"/usr/local/bin/other", false},
      {"/usr/local/share", false},
      {"/usr/local/share/sgml", false},
      {"/usr/local/share/applications", false},
      {"/usr/local/share/applications/baz.desktop", false},
      {"/usr/local/lib", false},
      {"/usr/local/ssl", false},
      {"/home/a/.config/foo", true},                        // elsewhere the rule says nothing
      {"/etc/xdg/autostart/foo.desktop", true},
  };
  for (const auto& [path, own] : rows) {
    EXPECT_EQ(AppTrashHelperPathPolicy::isApplicationsOwn(path, applications), own) << path;
  }
  EXPECT_FALSE(AppTrashHelperPathPolicy::isApplicationsOwn("/opt/Foo", {}));
  EXPECT_TRUE(AppTrashHelperPathPolicy::isApplicationsOwn("/home/a/.config/foo", {}));
}
