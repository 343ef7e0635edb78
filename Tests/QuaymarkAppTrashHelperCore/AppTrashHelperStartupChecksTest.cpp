#include "AppTrashHelperKernelProtections.hpp"
#include "DpkgFileListReader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST(DpkgFileListReader, ReadsEveryListOfTheFolder) {
  StartupFolder folder;
  folder.write("vendor.list", "/.\n/opt\n/opt/vendor\n/opt/vendor/app.bin\n");
  folder.write("libfoo:amd64.list", "/.\n/usr/local/lib/libfoo.so\n");
  folder.write("vendor.md5sums", "0123 /opt/other/file\n");
  const auto index = DpkgFileListReader::read(folder.path.string());
  EXPECT_TRUE(index->isComplete());
  EXPECT_TRUE(index->ownsOrHolds("/opt/vendor"));
  EXPECT_TRUE(index->ownsOrHolds("/usr/local/lib/libfoo.so"));
  EXPECT_FALSE(index->ownsOrHolds("/opt/other/file"));
  EXPECT_FALSE(index->ownsOrHolds("/opt/mine"));
}

TEST(DpkgFileListReader, AListThatCannotBeTrustedLeavesTheIndexIncomplete) {
  StartupFolder folder;
  folder.write("real.list", "/opt/real\n");
  std::filesystem::create_symlink(folder.path / "real.list", folder.path / "linked.list");
  const auto linked = DpkgFileListReader::read(folder.path.string());
  EXPECT_FALSE(linked->isComplete());
  EXPECT_TRUE(linked->ownsOrHolds("/opt/anything"));

  StartupFolder listFolder;
  std::filesystem::create_directories(listFolder.path / "folder.list");
  EXPECT_FALSE(DpkgFileListReader::read(listFolder.path.string())->isComplete());

  const auto none = DpkgFileListReader::read((folder.path / "absent").string());
  EXPECT_TRUE(none->isComplete());
  EXPECT_EQ(none->size(), 0u);
}
