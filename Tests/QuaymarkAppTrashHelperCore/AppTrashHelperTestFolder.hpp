#pragma once

#include "AppTrashHelperService.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quaymark::testing {

// Records the owner changes it is asked for instead of making them.
class RecordingOwnership final : public AppTrashHelperOwnership {
public:
  struct Change {
    dev_t device;
    ino_t inode;
    uid_t uid;
    gid_t gid;
  };

  bool changeOwner(int, const struct ::stat& status, uid_t uid, gid_t gid) override {
    const std::lock_guard lock(m_mutex);
    if (refuses || (refusesInode && *refusesInode == status.st_ino)) {
      return false;
    }
    m_changes.push_back({status.st_dev, status.st_ino, uid, gid});
    return true;
  }
  // The kernel refuses every change, or that of one entry.
  bool refuses = false;
  std::optional<ino_t> refusesInode;
  bool restoreMode(int, const struct ::stat& status, mode_t mode) override {
    const std::lock_guard lock(m_mutex);
    m_restoredModes.emplace_back(status.st_ino, mode);
    return true;
  }
  std::vector<std::pair<ino_t, mode_t>> restoredModes() const {
    const std::lock_guard lock(m_mutex);
    return m_restoredModes;
  }
  bool clearSetIdBits(int, const struct ::stat& status) override {
    const std::lock_guard lock(m_mutex);
    m_cleared.insert(status.st_ino);
    return true;
  }
  std::vector<Change> changes() const {
    const std::lock_guard lock(m_mutex);
    return m_changes;
  }
  std::set<ino_t> cleared() const {
    const std::lock_guard lock(m_mutex);
    return m_cleared;
  }

private:
  mutable std::mutex m_mutex;
  std::vector<Change> m_changes;
  std::set<ino_t> m_cleared;
  std::vector<std::pair<ino_t, mode_t>> m_restoredModes;
};

// A temporary folder the service takes as "/", with a home "/home/u" of the current user.
class HelperTestFolder {
public:
  static constexpr const char* home = "/home/u";

  HelperTestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quaymark-helper-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    m_root = std::filesystem::canonical(pattern);
    m_rootFd = ::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::filesystem::create_directories(m_root / "home/u/.config");
    std::filesystem::create_directories(m_root / "etc/outside");
    std::filesystem::create_directories(m_root / "opt");
    ownership = std::make_shared<RecordingOwnership>();
    packages = std::make_shared<DpkgFileListIndex>();
    packages->finish();
  }
  ~HelperTestFolder() {
    ::close(m_rootFd);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  HelperTestFolder(const HelperTestFolder&) = delete;
  HelperTestFolder& operator=(const HelperTestFolder&) = delete;

  // The host path of a path as the service sees it ("/home/u/x").
  [[nodiscard]] std::filesystem::path host(const std::string& path) const { return m_root / path.substr(1); }
  [[nodiscard]] const std::filesystem::path& root() const { return m_root; }

  void makeFile(const std::string& path, const std::string& text = "data") const {
    std::filesystem::create_directories(host(path).parent_path());
    std::ofstream(host(path)) << text;
  }
  void makeFolder(const std::string& path) const { std::filesystem::create_directories(host(path)); }
  void makeLink(const std::string& path, const std::filesystem::path& target) const {
    std::filesystem::create_directories(host(path).parent_path());
    std::filesystem::create_symlink(target, host(path));
  }
  [[nodiscard]] bool exists(const std::string& path) const {
    return std::filesystem::exists(std::filesystem::symlink_status(host(path)));
  }
  [[nodiscard]] std::string read(const std::string& path) const {
    std::ifstream in(host(path));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] struct ::stat status(const std::string& path) const {
    struct ::stat result {};
    ::lstat(host(path).c_str(), &result);
    return result;
  }

  [[nodiscard]] AppTrashHelperServiceSettings settings() {
    AppTrashHelperServiceSettings settings;
    settings.rootDirectoryFd = m_rootFd;
    settings.lookUpUser = [](uid_t uid) -> std::optional<AppTrashHelperUser> {
      if (uid != ::geteuid()) {
        return std::nullopt;
      }
      return AppTrashHelperUser{uid, ::getegid(), home};
    };
    settings.ownership = ownership;
    settings.packageFiles = packages;
    settings.applications = std::make_shared<AppTrashHelperInstalledApplications>(applications);
    settings.authorize = [this](std::string_view path, std::optional<uid_t> owner) {
      authorizationRequests.emplace_back(path);
      authorizationOwners.push_back(owner);
      return authorizes;
    };
    settings.journal = [this](std::string_view line) { journal.emplace_back(line); };
    return settings;
  }
  [[nodiscard]] AppTrashHelperService service() { return AppTrashHelperService(::geteuid(), settings()); }

  std::shared_ptr<RecordingOwnership> ownership;
  std::shared_ptr<DpkgFileListIndex> packages;
  // The system's applications the service is told of.
  AppTrashHelperInstalledApplications applications;
  bool authorizes = false;
  std::vector<std::optional<uid_t>> authorizationOwners;
  std::vector<std::string> authorizationRequests;
  std::vector<std::string> journal;

private:
  std::filesystem::path m_root;
  int m_rootFd = -1;
};

} // namespace quaymark::testing
