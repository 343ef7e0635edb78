#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperRecordReceiver.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace quaymark;

namespace {

// Sends `size` bytes as one record, passing `descriptors` along.
void sendRecordOf(int socket, std::size_t size, const std::vector<int>& descriptors) {
  std::vector<std::uint8_t> record(size, 'r');
  struct iovec vector {record.data(), record.size()};
  struct msghdr header {};
  header.msg_iov = &vector;
  header.msg_iovlen = 1;
  std::vector<unsigned char> control(CMSG_SPACE(sizeof(int) * descriptors.size() + 1));
  if (!descriptors.empty()) {
    header.msg_control = control.data();
    header.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
    struct cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(rights), descriptors.data(), sizeof(int) * descriptors.size());
  }
  ASSERT_EQ(::sendmsg(socket, &header, MSG_NOSIGNAL), static_cast<ssize_t>(size));
}

struct ReceiveRow {
  std::string name;
  std::size_t size;
  std::size_t descriptors;
  AppTrashHelperReceiveStatus expected;
};

} // namespace

TEST(AppTrashHelperRecordReceiver, TakesWholeRecordsUpToTheCapAndRefusesLongerOnesAndDescriptors) {
  constexpr std::size_t cap = AppTrashHelperConstants::kMaxMessageBytes;
  const std::vector<ReceiveRow> rows = {
      {"one byte", 1, 0, AppTrashHelperReceiveStatus::record},
      {"exactly the cap", cap, 0, AppTrashHelperReceiveStatus::record},
      {"one byte over the cap", cap + 1, 0, AppTrashHelperReceiveStatus::refused},
      {"64 KiB", 64 * 1024, 0, AppTrashHelperReceiveStatus::refused},
      {"a descriptor", 16, 1, AppTrashHelperReceiveStatus::refused},
      {"more descriptors than there is room for", 16, 40, AppTrashHelperReceiveStatus::refused},
      {"an empty record passing a descriptor", 0, 1, AppTrashHelperReceiveStatus::refused},
      {"over the cap passing a descriptor", cap + 1, 1, AppTrashHelperReceiveStatus::refused},
  };
  for (const ReceiveRow& row : rows) {
    SCOPED_TRACE(row.name);
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    sendRecordOf(pair[0], row.size, std::vector<int>(row.descriptors, pipeEnds[1]));
    ::close(pipeEnds[1]);
    std::vector<std::uint8_t> buffer;
    const AppTrashHelperReceived received = receiveAppTrashHelperRecord(pair[1], buffer, true);
    EXPECT_EQ(static_cast<int>(received.status), static_cast<int>(row.expected));
    if (row.expected == AppTrashHelperReceiveStatus::record) {
      EXPECT_EQ(received.size, row.size);
    }
    // No copy of the passed write end is left open: the read end sees the pipe hung up.
    struct pollfd hungUp {pipeEnds[0], POLLIN, 0};
    EXPECT_EQ(::poll(&hungUp, 1, 0), 1);
    EXPECT_NE(hungUp.revents & POLLHUP, 0);
    // The next receive waits for a record that is not there.
    EXPECT_EQ(static_cast<int>(receiveAppTrashHelperRecord(pair[1], buffer, true).status),
              static_cast<int>(AppTrashHelperReceiveStatus::wouldBlock));
    ::close(pair[0]);
    EXPECT_EQ(static_cast<int>(receiveAppTrashHelperRecord(pair[1], buffer, true).status),
              static_cast<int>(AppTrashHelperReceiveStatus::closed));
    ::close(pair[1]);
    ::close(pipeEnds[0]);
  }
}
