#include "AppTrashHelperKernelProtections.hpp"
#include "DpkgFileListReader.hpp"
#include "InstalledApplicationReader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

using namespace quaymark;

namespace {

class StartupFolder {
public:
  StartupFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quaymark-startup-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~StartupFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream(path / name) << text;
  }
  std::filesystem::path path;
};

} // namespace

TEST(AppTrashHelperKernelProtections, TheHelperStartsOnlyWhenBothLinkProtectionsAreOn) {
  struct Row {
    const char* hardlinks;
    const char* symlinks;
    bool starts;
  };
  const std::vector<Row> rows = {
      {"1\n", "1\n", true}, {"1", "1", true},     {"0\n", "1\n", false}, {"1\n", "0\n", false},
      {"2\n", "1\n", false}, {"", "1\n", false},  {nullptr, "1\n", false}, {"1\n", nullptr, false},
      {" 1\n", "1\n", false},
  };
  for (const auto& row : rows) {
    StartupFolder folder;
    std::filesystem::create_directories(folder.path / "fs");
    if (row.hardlinks) {
      folder.write("fs/protected_hardlinks", row.hardlinks);
    }
    if (row.symlinks) {
      folder.write("fs/protected_symlinks", row.symlinks);
    }
    const auto checked = checkKernelLinkProtections(folder.path.string());
    EXPECT_EQ(checked.has_value(), row.starts) << (row.hardlinks ? row.hardlinks : "none") << "/"
                                               << (row.symlinks ? row.symlinks : "none");
  }
}

namespace {

// A system root whose package database dpkg itself can read: its status and the packages' lists.
void writePackageDatabase(StartupFolder& root, const std::vector<std::pair<std::string, std::string>>& packages) {
  std::filesystem::create_directories(root.path / "var/lib/dpkg/info");
  std::string status;
  for (const auto& [name, list] : packages) {
    status += "Package: " + name + "\nStatus: install ok installed\nArchitecture: all\nVersion: 1\n"
              "Maintainer: M <m@example.org>\nDescription: " + name + "\n\n";
    if (!list.empty()) {
      root.write("var/lib/dpkg/info/" + name + ".list", list.c_str());
    }
  }
  root.write("var/lib/dpkg/status", status.c_str());
}

} // namespace

TEST(DpkgFileListReader, AsksThePackageManagerForEveryPackagesFiles) {
  StartupFolder root;
  writePackageDatabase(root, {{"vendor", "/.\n/opt\n/opt/vendor\n/opt/vendor/app.bin\n"}, {"libfoo", "/.\n/usr/local/lib/libfoo.so\n"}});
  root.write("var/lib/dpkg/info/vendor.md5sums", "0123 /opt/other/file\n");
  const auto index = DpkgFileListReader::read(root.path.string());
  EXPECT_TRUE(index->isComplete());
  EXPECT_TRUE(index->ownsOrHolds("/opt/vendor"));
  EXPECT_TRUE(index->ownsOrHolds("/usr/local/lib/libfoo.so"));
  EXPECT_FALSE(index->ownsOrHolds("/opt/other/file"));
  EXPECT_FALSE(index->ownsOrHolds("/opt/mine"));

  StartupFolder empty;
  const auto none = DpkgFileListReader::read(empty.path.string());
  EXPECT_TRUE(none->isComplete()) << "no package database: no package owns anything";
  EXPECT_EQ(none->size(), 0u);
  const auto noTool = DpkgFileListReader::read(root.path.string(), (root.path / "no-such-dpkg-query").string());
  EXPECT_TRUE(noTool->isComplete()) << "no package manager";
  EXPECT_EQ(noTool->size(), 0u);
}

TEST(DpkgFileListReader, AnAnswerThatCannotBeTrustedLeavesTheIndexIncomplete) {
  StartupFolder root;
  writePackageDatabase(root, {{"real", "/opt/real\n"}, {"listless", ""}});
  const auto missingList = DpkgFileListReader::read(root.path.string());
  EXPECT_FALSE(missingList->isComplete()) << "dpkg-query warned of a package without its list";
  EXPECT_TRUE(missingList->ownsOrHolds("/opt/anything"));

  // A package manager that fails, or answers lines too long to be paths.
  StartupFolder tools;
  tools.write("failing", "#!/bin/sh\necho ' /opt/real'\nexit 2\n");
  tools.write("rambling", "#!/bin/sh\nhead -c 100000 /dev/zero | tr '\\0' a\n");
  for (const char* tool : {"failing", "rambling"}) {
    std::filesystem::permissions(tools.path / tool, std::filesystem::perms::owner_all);
    EXPECT_FALSE(DpkgFileListReader::read(root.path.string(), (tools.path / tool).string())->isComplete()) << tool;
  }
}

TEST(DpkgFileListReader, AnswersSplitAnywhereGiveTheSamePaths) {
  const std::string answer = " /.\n /opt\n /opt/vendor/a b\n /opt/vendor/x\xfey\n";
  for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
    DpkgFileListIndex index;
    std::string pending;
    ASSERT_TRUE(DpkgFileListReader::addAnswer(index, pending, std::string_view(answer).substr(0, cut)));
    ASSERT_TRUE(DpkgFileListReader::addAnswer(index, pending, std::string_view(answer).substr(cut)));
    index.finish();
    EXPECT_EQ(index.size(), 3u) << cut;
    EXPECT_TRUE(index.ownsOrHolds("/opt/vendor/a b")) << cut;
    EXPECT_TRUE(index.ownsOrHolds("/opt/vendor/x\xfey")) << cut;
  }
}

TEST(InstalledApplicationReader, AnEntrysProgramIsTheAbsolutePathItsExecRuns) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"[Desktop Entry]\nExec=/opt/Foo/bin/foo %U\n", "/opt/Foo/bin/foo"},
      {"[Desktop Entry]\nExec = \"/opt/My App/run\" --new\n", "/opt/My App/run"},
      {"[Desktop Entry]\r\nName=Foo\r\nExec=/usr/local/bin/foo\r\n", "/usr/local/bin/foo"},
      {"[Desktop Entry]\nTryExec=/opt/Foo/foo\nExec=foo\n", "/opt/Foo/foo"},  // a bare name says nothing
      {"[Desktop Entry]\nExec=foo --x\n", std::nullopt},
      {"[Desktop Entry]\nExec=/opt/../etc/x\n", std::nullopt},
      {"[Desktop Action New]\nExec=/opt/Other/other\n[Desktop Entry]\nName=Foo\n", std::nullopt},
      {"Exec=/opt/Foo/foo\n", std::nullopt},  // before any group
      {"[Desktop Entry]\nExecutable=/opt/Foo/foo\n", std::nullopt},
  };
  for (const auto& [text, program] : rows) {
    EXPECT_EQ(InstalledApplicationReader::programOf(text), program) << text;
  }
}

// Only entries no one but the helper's own user could have written count.
TEST(InstalledApplicationReader, ListsOnlyEntriesOfTheHelpersOwnUserAlone) {
  StartupFolder root;
  ::chmod(root.path.c_str(), 0755);
  root.write("usr/share/applications/foo.desktop", "[Desktop Entry]\nExec=/opt/Foo/bin/foo\n");
  root.write("usr/share/applications/open.desktop", "[Desktop Entry]\nExec=/opt/Open/open\n");
  ::chmod((root.path / "usr/share/applications/open.desktop").c_str(), 0666);
  root.write("usr/share/applications/notes.txt", "[Desktop Entry]\nExec=/opt/Notes/notes\n");
  std::filesystem::create_symlink(root.path / "usr/share/applications/foo.desktop", root.path / "usr/share/applications/link.desktop");
  // A folder others may write to lists nothing.
  root.write("usr/local/share/applications/bar.desktop", "[Desktop Entry]\nExec=/opt/Bar/bar\n");
  ::chmod((root.path / "usr/local/share/applications").c_str(), 0777);
  const int rootFd = ::open(root.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(rootFd, 0);
  const auto applications = InstalledApplicationReader::read(rootFd);
  ASSERT_TRUE(applications);
  ASSERT_EQ(applications->size(), 1u);
  EXPECT_EQ(applications->front().entry, "/usr/share/applications/foo.desktop");
  EXPECT_EQ(applications->front().program, "/opt/Foo/bin/foo");
  EXPECT_TRUE(applications->front().realProgram.empty());  // not there
  ::chmod((root.path / "usr/local/share/applications").c_str(), 0755);
  root.write("opt/Foo/bin/foo", "#!/bin/sh\n");
  root.write("opt/Bar/bar", "#!/bin/sh\n");
  const auto again = InstalledApplicationReader::read(rootFd);
  ASSERT_EQ(again->size(), 2u);
  for (const auto& application : *again) {
    EXPECT_EQ(application.realProgram, application.program) << application.entry;
  }
  ::close(rootFd);
}
