#pragma once

#include "AppTrashHelperFileDescriptor.hpp"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quaymark {

// One move on the administrator's path, as written down before its staging folder is made and
// its first rename runs: enough to find the item wherever a kill left it and to put it back or
// finish it into the Trash.
struct AppTrashHelperStagedMove {
  uid_t uid = 0;
  // The folder that holds the staging folders (".quaymark-staging"), and its identity.
  std::string place;
  std::uint64_t placeDevice = 0;
  std::uint64_t placeInode = 0;
  // The item's folder, its name there and the item's identity.
  std::string parent;
  std::uint64_t parentDevice = 0;
  std::uint64_t parentInode = 0;
  std::string leaf;
  std::uint64_t itemDevice = 0;
  std::uint64_t itemInode = 0;
  // Its name in the Trash's files folder (its ".trashinfo" is that name's), and when it went.
  std::string candidate;
  std::int64_t deletedAt = 0;
};

// The record's bytes and back; none for bytes that are not a whole record.
[[nodiscard]] std::string encodeAppTrashHelperStagedMove(const AppTrashHelperStagedMove& move);
[[nodiscard]] std::optional<AppTrashHelperStagedMove> decodeAppTrashHelperStagedMove(std::string_view bytes);

// The name of the folder, in a staging place, that holds every staging folder: root's, 0700.
inline constexpr const char* appTrashHelperStagingFolderName = ".quaymark-staging";

// The records of staged moves in a folder of the helper's own (its state folder: the helper's
// uid's, reachable by no one else). Each record is one file, replaced whole and synced, so a kill
// leaves either the record before or the one after.
class AppTrashHelperStagedMoveJournal {
public:
  // At most this many records are read back at a start.
  static constexpr std::size_t maximumRecords = 4096;
  static constexpr std::size_t maximumRecordBytes = 64 * 1024;

  // The folder at the path, made 0700 when missing; it must be the helper's own uid's and open
  // to no one else.
  static std::expected<std::shared_ptr<AppTrashHelperStagedMoveJournal>, std::string> open(const std::string& folder);

  // A name no record has now.
  [[nodiscard]] std::string newName();
  // Writes the record under the name (replacing one there); false when it is not on disk.
  [[nodiscard]] bool write(const std::string& name, const AppTrashHelperStagedMove& move);
  void remove(const std::string& name);
  // The records there now, by name; unreadable ones are named with none.
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<AppTrashHelperStagedMove>>> records() const;

  [[nodiscard]] int folder() const { return m_folder.get(); }

private:
  explicit AppTrashHelperStagedMoveJournal(AppTrashHelperFileDescriptor folder) : m_folder(std::move(folder)) {}
  AppTrashHelperFileDescriptor m_folder;
  std::uint64_t m_next = 0;
};

} // namespace quaymark
