#include "AppTrashHelperKernelProtections.hpp"

#include "AppTrashHelperFileDescriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace quaymark {
namespace {

// The switch's value with its line end, or none when it cannot be read.
bool switchIsOn(const std::string& path) {
  AppTrashHelperFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.isOpen()) {
    return false;
  }
  std::array<char, 16> buffer{};
  const ssize_t length = ::read(file.get(), buffer.data(), buffer.size());
  if (length <= 0) {
    return false;
  }
  std::string_view text(buffer.data(), static_cast<std::size_t>(length));
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  return text == "1";
}

} // namespace

std::expected<void, std::string> checkKernelLinkProtections(const std::string& procSysDirectory) {
  for (const char* name : {"fs/protected_hardlinks", "fs/protected_symlinks"}) {
    if (!switchIsOn(procSysDirectory + "/" + name)) {
      return std::unexpected(std::string(name) + " is not 1");
    }
  }
  return {};
}

} // namespace quaymark
