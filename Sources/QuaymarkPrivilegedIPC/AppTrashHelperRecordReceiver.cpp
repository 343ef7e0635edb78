#include "AppTrashHelperRecordReceiver.hpp"

#include "AppTrashHelperConstants.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quaymark {
namespace {

// Room for this many passed descriptors; the kernel closes any beyond it and marks MSG_CTRUNC.
constexpr std::size_t receivedDescriptorRoom = 16;

// Closes every descriptor of the record's SCM_RIGHTS messages; true when there was any message.
bool closePassedDescriptors(struct msghdr& header) {
  bool any = false;
  for (struct cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr; control = CMSG_NXTHDR(&header, control)) {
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
  alignas(struct cmsghdr) unsigned char control[CMSG_SPACE(receivedDescriptorRoom * sizeof(int))];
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
        return {AppTrashHelperReceiveStatus::wouldBlock, 0, errno};
      }
      return {AppTrashHelperReceiveStatus::failed, 0, errno};
    }
    const bool passedAny = closePassedDescriptors(header);
    if (passedAny || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        static_cast<std::size_t>(size) > AppTrashHelperConstants::kMaxMessageBytes) {
      return {AppTrashHelperReceiveStatus::refused, static_cast<std::size_t>(size), 0};
    }
    if (size == 0) {
      return {AppTrashHelperReceiveStatus::closed, 0, 0};
    }
    return {AppTrashHelperReceiveStatus::record, static_cast<std::size_t>(size), 0};
  }
}

} // namespace quaymark
