#include "AppTrashHelperRecordReceiver.hpp"

#include "AppTrashHelperConstants.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quaymark {
namespace {

// Room for this many passed descriptors; the kernel closes any beyond it and marks MSG_CTRUNC.
constexpr std::size_t receivedDescriptorRoom = 16;

#ifndef SCM_PIDFD
constexpr int SCM_PIDFD = 0x04;
#endif

// Closes every descriptor of the record's SCM_RIGHTS messages and keeps the sender's pidfd;
// true when the sender passed anything of its own (any message but the kernel's notes).
bool closePassedDescriptors(struct msghdr& header, int& senderPidfd) {
  bool any = false;
  for (struct cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr; control = CMSG_NXTHDR(&header, control)) {
    if (control->cmsg_level == SOL_SOCKET && control->cmsg_type == SCM_PIDFD &&
        control->cmsg_len == CMSG_LEN(sizeof(int))) {
      int pidfd = -1;
      std::memcpy(&pidfd, CMSG_DATA(control), sizeof(int));
      if (senderPidfd >= 0) {
        ::close(senderPidfd);
      }
      senderPidfd = pidfd;
      continue;
    }
    if (control->cmsg_level == SOL_SOCKET && control->cmsg_type == SCM_CREDENTIALS) {
      continue;
    }
    any = true;
    if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS || control->cmsg_len < CMSG_LEN(0)) {
      continue;
    }
    const std::size_t count = (control->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const auto* data = CMSG_DATA(control);
    for (std::size_t index = 0; index < count; ++index) {
      int descriptor = -1;
      std::memcpy(&descriptor, data + index * sizeof(int), sizeof(int));
      if (descriptor >= 0) {
        ::close(descriptor);
      }
    }
  }
  return any;
}

} // namespace

AppTrashHelperReceived receiveAppTrashHelperRecord(int socket, std::vector<std::uint8_t>& buffer, bool nonBlocking) {
  buffer.resize(AppTrashHelperConstants::kMaxMessageBytes + 1);
  alignas(struct cmsghdr) unsigned char control[CMSG_SPACE(receivedDescriptorRoom * sizeof(int)) +
                                                CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(struct ucred))];
  for (;;) {
    struct iovec vector {buffer.data(), buffer.size()};
    struct msghdr header {};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    const ssize_t size = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC | (nonBlocking ? MSG_DONTWAIT : 0));
    if (size < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return {AppTrashHelperReceiveStatus::wouldBlock, 0, errno, -1};
      }
      return {AppTrashHelperReceiveStatus::failed, 0, errno, -1};
    }
    int senderPidfd = -1;
    const bool passedAny = closePassedDescriptors(header, senderPidfd);
    if (passedAny || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        static_cast<std::size_t>(size) > AppTrashHelperConstants::kMaxMessageBytes) {
      if (senderPidfd >= 0) {
        ::close(senderPidfd);
      }
      return {AppTrashHelperReceiveStatus::refused, static_cast<std::size_t>(size), 0, -1};
    }
    if (size == 0) {
      if (senderPidfd >= 0) {
        ::close(senderPidfd);
      }
      return {AppTrashHelperReceiveStatus::closed, 0, 0, -1};
    }
    return {AppTrashHelperReceiveStatus::record, static_cast<std::size_t>(size), 0, senderPidfd};
  }
}

} // namespace quaymark
