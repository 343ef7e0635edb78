#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quaymark {

// How one receive on a helper connection ended.
enum class AppTrashHelperReceiveStatus : std::uint8_t {
  record,     // one whole record of at most kMaxMessageBytes, without descriptors
  wouldBlock, // nothing waits on a non-blocking receive
  closed,     // the other end closed (or sent an empty record)
  failed,     // the receive failed; `error` holds errno
  refused,    // a record cut short (longer than the cap), or one that passed descriptors
};

struct AppTrashHelperReceived {
  AppTrashHelperReceiveStatus status = AppTrashHelperReceiveStatus::failed;
  std::size_t size = 0;
  int error = 0;
  // The sending process, as the kernel named it when the record was sent (SCM_PIDFD, on a socket
  // with SO_PASSPIDFD): a pidfd the caller now owns; -1 when the record carries none.
  int senderPidfd = -1;
};

// Receives one SOCK_SEQPACKET record into `buffer` (made one byte longer than the cap, so a
// record over it shows). Every descriptor the record passed is closed, and the record refused;
// the kernel's note of the sender (SCM_PIDFD, SCM_CREDENTIALS) is no passed descriptor.
[[nodiscard]] AppTrashHelperReceived receiveAppTrashHelperRecord(int socket, std::vector<std::uint8_t>& buffer,
                                                                 bool nonBlocking);

} // namespace quaymark
