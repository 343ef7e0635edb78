#include "InstalledApplicationReader.hpp"

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperService.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace quaymark {
namespace {

bool isHelpersAlone(const struct ::stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int openEntryBeneath(int folderFd, const char* relative, std::uint64_t flags) {
  struct open_how how {};
  how.flags = flags | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folderFd, relative, &how, sizeof how));
}

// Whether every folder from the root down to `relative` is the helper's own alone.
bool isHelpersFolderWay(int rootFd, std::string_view relative) {
  std::string walked = ".";
  std::size_t start = 0;
  for (;;) {
    const AppTrashHelperFileDescriptor folder(openEntryBeneath(rootFd, walked.c_str(), O_PATH | O_DIRECTORY));
    struct ::stat status {};
    if (!folder.isOpen() || ::fstat(folder.get(), &status) != 0 || !isHelpersAlone(status)) {
      return false;
    }
    if (start > relative.size()) {
      return true;
    }
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    walked += "/" + std::string(relative.substr(start, end - start));
    start = end + 1;
  }
}

} // namespace

std::shared_ptr<const AppTrashHelperInstalledApplications> InstalledApplicationReader::read(int rootFd) {
  auto applications = std::make_shared<AppTrashHelperInstalledApplications>();
  for (const std::string_view folderPath : {std::string_view("usr/share/applications"), std::string_view("usr/local/share/applications")}) {
    if (!isHelpersFolderWay(rootFd, folderPath)) {
      continue;
    }
    const int listed = openEntryBeneath(rootFd, std::string(folderPath).c_str(), O_RDONLY | O_DIRECTORY);
    if (listed < 0) {
      continue;
    }
    DIR* folder = ::fdopendir(listed);
    if (folder == nullptr) {
      ::close(listed);
      continue;
    }
    while (const struct dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      // Only a file is opened: never a device or a pipe.
      struct ::stat listedStatus {};
      if (!name.ends_with(".desktop") || name.size() <= 8 || applications->size() >= maximumEntries ||
          (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) ||
          (entry->d_type == DT_UNKNOWN &&
           (::fstatat(::dirfd(folder), entry->d_name, &listedStatus, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listedStatus.st_mode)))) {
        continue;
      }
      const AppTrashHelperFileDescriptor file(::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct ::stat status {};
      if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !isHelpersAlone(status) ||
          static_cast<std::size_t>(status.st_size) > maximumEntryBytes) {
        continue;
      }
      std::string text(static_cast<std::size_t>(status.st_size), '\0');
      const ssize_t size = ::read(file.get(), text.data(), text.size());
      if (size < 0) {
        continue;
      }
      text.resize(static_cast<std::size_t>(size));
      const auto program = programOf(text);
      if (!program) {
        continue;
      }
      const auto real = appTrashHelperRealPathThroughRootsLinks(rootFd, *program);
      applications->push_back({"/" + std::string(folderPath) + "/" + std::string(name), *program, real.value_or(std::string())});
    }
    ::closedir(folder);
  }
  return applications;
}

} // namespace quaymark
