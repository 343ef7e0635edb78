#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

namespace quaymark {

// Owns one file descriptor and closes it.
class AppTrashHelperFileDescriptor {
public:
  AppTrashHelperFileDescriptor() = default;
  explicit AppTrashHelperFileDescriptor(int fd) : m_fd(fd) {}
  AppTrashHelperFileDescriptor(AppTrashHelperFileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  AppTrashHelperFileDescriptor& operator=(AppTrashHelperFileDescriptor&& other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.m_fd, -1));
    }
    return *this;
  }
  AppTrashHelperFileDescriptor(const AppTrashHelperFileDescriptor&) = delete;
  AppTrashHelperFileDescriptor& operator=(const AppTrashHelperFileDescriptor&) = delete;
  ~AppTrashHelperFileDescriptor() { reset(); }

  [[nodiscard]] int get() const { return m_fd; }
  [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
  // The descriptor, no longer closed by this.
  [[nodiscard]] int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    m_fd = fd;
  }

private:
  int m_fd = -1;
};

// Writes all of `text` to `fd`, again where a signal cut a write short; false on any failure.
inline bool writeAllTo(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace quaymark
