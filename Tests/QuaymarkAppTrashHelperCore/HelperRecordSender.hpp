#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quaymark::testing {

// Sends one record as it stands, passing `descriptor` along when it is one. System calls only,
// so a forked child may use it.
inline ssize_t sendRecordPassing(int socket, const std::vector<std::uint8_t>& record, int descriptor)
{
    struct iovec vector{const_cast<std::uint8_t*>(record.data()), record.size()};
    struct msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    alignas(struct cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))] = {};
    if (descriptor >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        struct cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &descriptor, sizeof(int));
    }
    return ::sendmsg(socket, &header, MSG_NOSIGNAL);
}

} // namespace quaymark::testing
