#include "AppTrashHelperStagedMoves.hpp"

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperRecordFields.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace quaymark {
namespace {

constexpr std::string_view recordHeader = "quaymark staged move 1\n";
constexpr std::string_view recordSuffix = ".move";
constexpr std::string_view pendingSuffix = ".pending";

void appendField(std::string& out, std::string_view value) { appTrashHelperAppendField(out, value); }

std::optional<std::string_view> takeField(std::string_view& in) { return appTrashHelperTakeField(in); }

template <typename Number>
bool takeNumber(std::string_view& in, Number& out) {
  return appTrashHelperTakeNumber(in, out);
}

bool takeText(std::string_view& in, std::string& out) {
  const auto field = takeField(in);
  if (!field || field->find('\0') != std::string_view::npos) {
    return false;
  }
  out.assign(*field);
  return true;
}

} // namespace

std::string encodeAppTrashHelperStagedMove(const AppTrashHelperStagedMove& move) {
  std::string out(recordHeader);
  appendField(out, std::to_string(move.uid));
  appendField(out, move.place);
  appendField(out, std::to_string(move.placeDevice));
  appendField(out, std::to_string(move.placeInode));
  appendField(out, move.parent);
  appendField(out, std::to_string(move.parentDevice));
  appendField(out, std::to_string(move.parentInode));
  appendField(out, move.leaf);
  appendField(out, std::to_string(move.itemDevice));
  appendField(out, std::to_string(move.itemInode));
  appendField(out, move.candidate);
  appendField(out, std::to_string(move.deletedAt));
  return out;
}

std::optional<AppTrashHelperStagedMove> decodeAppTrashHelperStagedMove(std::string_view bytes) {
  if (!bytes.starts_with(recordHeader)) {
    return std::nullopt;
  }
  bytes.remove_prefix(recordHeader.size());
  AppTrashHelperStagedMove move;
  const bool whole = takeNumber(bytes, move.uid) && takeText(bytes, move.place) && takeNumber(bytes, move.placeDevice) &&
                     takeNumber(bytes, move.placeInode) && takeText(bytes, move.parent) && takeNumber(bytes, move.parentDevice) &&
                     takeNumber(bytes, move.parentInode) && takeText(bytes, move.leaf) && takeNumber(bytes, move.itemDevice) &&
                     takeNumber(bytes, move.itemInode) && takeText(bytes, move.candidate) && takeNumber(bytes, move.deletedAt);
  if (!whole || !bytes.empty()) {
    return std::nullopt;
  }
  // Absolute folders and plain names: nothing else was ever written.
  const auto plainName = [](const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  };
  if (!move.place.starts_with('/') || !move.parent.starts_with('/') || !plainName(move.leaf) || !plainName(move.candidate)) {
    return std::nullopt;
  }
  return move;
}

std::expected<std::shared_ptr<AppTrashHelperStagedMoveJournal>, std::string>
AppTrashHelperStagedMoveJournal::open(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') {
    return std::unexpected("the state folder needs an absolute path: " + folder);
  }
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return std::unexpected("cannot make the state folder " + folder + ": " + std::strerror(errno));
  }
  AppTrashHelperFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct ::stat status {};
  if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0) {
    return std::unexpected("cannot open the state folder " + folder);
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return std::unexpected("the state folder " + folder + " must be the helper's own, open to no one else (0700)");
  }
  return std::shared_ptr<AppTrashHelperStagedMoveJournal>(new AppTrashHelperStagedMoveJournal(std::move(fd)));
}

std::string AppTrashHelperStagedMoveJournal::newName() {
  for (;;) {
    std::string name = std::to_string(::getpid()) + "-" + std::to_string(m_next++);
    struct ::stat status {};
    if (::fstatat(m_folder.get(), (name + std::string(recordSuffix)).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return name;
    }
  }
}

bool AppTrashHelperStagedMoveJournal::write(const std::string& name, const AppTrashHelperStagedMove& move) {
  const std::string pending = name + std::string(pendingSuffix);
  const std::string final = name + std::string(recordSuffix);
  ::unlinkat(m_folder.get(), pending.c_str(), 0);
  const AppTrashHelperFileDescriptor file(
      ::openat(m_folder.get(), pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!file.isOpen() || !writeAllTo(file.get(), encodeAppTrashHelperStagedMove(move)) || ::fsync(file.get()) != 0 ||
      ::renameat(m_folder.get(), pending.c_str(), m_folder.get(), final.c_str()) != 0) {
    ::unlinkat(m_folder.get(), pending.c_str(), 0);
    return false;
  }
  return ::fsync(m_folder.get()) == 0;
}

void AppTrashHelperStagedMoveJournal::remove(const std::string& name) {
  ::unlinkat(m_folder.get(), (name + std::string(recordSuffix)).c_str(), 0);
  ::unlinkat(m_folder.get(), (name + std::string(pendingSuffix)).c_str(), 0);
  ::fsync(m_folder.get());
}

std::vector<std::pair<std::string, std::optional<AppTrashHelperStagedMove>>> AppTrashHelperStagedMoveJournal::records() const {
  std::vector<std::pair<std::string, std::optional<AppTrashHelperStagedMove>>> found;
  const int listingFd = ::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
  if (listing == nullptr) {
    if (listingFd >= 0) {
      ::close(listingFd);
    }
    return found;
  }
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view fileName(entry->d_name);
    if (!fileName.ends_with(recordSuffix) || found.size() >= maximumRecords) {
      continue;
    }
    const std::string name(fileName.substr(0, fileName.size() - recordSuffix.size()));
    std::optional<AppTrashHelperStagedMove> move;
    const AppTrashHelperFileDescriptor file(::openat(m_folder.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string bytes;
    if (file.isOpen()) {
      char buffer[8192];
      for (;;) {
        const ssize_t size = ::read(file.get(), buffer, sizeof buffer);
        if (size < 0 && errno == EINTR) {
          continue;
        }
        if (size <= 0 || bytes.size() + static_cast<std::uint64_t>(size) > maximumRecordBytes) {
          break;
        }
        bytes.append(buffer, static_cast<std::size_t>(size));
      }
      move = decodeAppTrashHelperStagedMove(bytes);
    }
    found.emplace_back(name, std::move(move));
  }
  ::closedir(listing);
  return found;
}

} // namespace quaymark
