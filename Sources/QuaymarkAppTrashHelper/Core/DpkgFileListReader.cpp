#include "DpkgFileListReader.hpp"

#include "AppTrashHelperFileDescriptor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace quaymark {
namespace {

// The whole file below the bound, or false.
bool readBounded(int folderFd, const char* name, std::string& text) {
  AppTrashHelperFileDescriptor file(::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct ::stat status {};
  if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) > DpkgFileListReader::maximumListBytes) {
    return false;
  }
  text.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t length = ::read(file.get(), buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) {
      continue;
    }
    if (length < 0) {
      return false;
    }
    if (length == 0) {
      return true;
    }
    if (text.size() + static_cast<std::size_t>(length) > DpkgFileListReader::maximumListBytes) {
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(length));
  }
}

} // namespace

std::shared_ptr<const DpkgFileListIndex> DpkgFileListReader::read(const std::string& infoDirectory) {
  auto index = std::make_shared<DpkgFileListIndex>();
  AppTrashHelperFileDescriptor folder(::open(infoDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) {
    if (errno != ENOENT) {
      index->markIncomplete();
    }
    index->finish();
    return index;
  }
  const int listingFd = ::dup(folder.get());
  DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
  if (listing == nullptr) {
    if (listingFd >= 0) {
      ::close(listingFd);
    }
    index->markIncomplete();
    index->finish();
    return index;
  }
  std::size_t lists = 0;
  std::string text;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.ends_with(".list") || name.size() == 5) {
      continue;
    }
    if (++lists > maximumLists || !readBounded(folder.get(), entry->d_name, text) || !index->addList(text)) {
      index->markIncomplete();
      break;
    }
  }
  ::closedir(listing);
  index->finish();
  return index;
}

} // namespace quaymark
