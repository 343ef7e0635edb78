#pragma once

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quaymark::testing {

// A FUSE file system served by this test through /dev/fuse that answers its start and nothing
// after: every request the kernel sends it waits for an answer that never comes, as with a
// server that hangs. Gone with this object: the connection is closed, and every request still
// waiting ends with an error. Needs root and /dev/fuse.
class StallingFuseMount {
public:
    explicit StallingFuseMount(std::filesystem::path at)
        : m_at(std::move(at))
    {
        m_fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fd < 0) {
            why = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
            return;
        }
        const std::string options = "fd=" + std::to_string(m_fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        if (::mount("quaymark-stalling", m_at.c_str(), "fuse.quaymark-stalling", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why = std::string("a FUSE file system cannot be mounted here: ") + std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_mounted = true;
        m_server = std::thread([this] { serve(); });
    }
    ~StallingFuseMount()
    {
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
        // Closing the last descriptor of the connection aborts it: what waits gets an error.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StallingFuseMount(const StallingFuseMount&) = delete;
    StallingFuseMount& operator=(const StallingFuseMount&) = delete;

    bool isMounted() const { return m_mounted; }
    // Requests the kernel sent after the start, none of them answered.
    std::size_t requestsSeen() const { return m_requests; }
    // Those of them a thread of that process asked (other programs on the machine may look at
    // every mount, as a file manager or a disk-usage tool does).
    std::size_t requestsFrom(pid_t process) const
    {
        std::lock_guard lock(m_senderLock);
        return static_cast<std::size_t>(std::count(m_senders.begin(), m_senders.end(), process));
    }
    // Why it is not mounted.
    std::string why;

private:
    void serve()
    {
        std::vector<std::uint8_t> buffer(FUSE_MIN_READ_BUFFER + (1u << 20));
        while (!m_stop) {
            struct pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t size = ::read(m_fd, buffer.data(), buffer.size());
            if (size < static_cast<ssize_t>(sizeof(fuse_in_header))) {
                if (size < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT))
                    continue;
                return;
            }
            fuse_in_header in{};
            std::memcpy(&in, buffer.data(), sizeof in);
            if (in.opcode != FUSE_INIT) {
                // The kernel names the asking thread; its process is what the tests judge.
                const pid_t process = processOfThread(static_cast<pid_t>(in.pid));
                {
                    std::lock_guard lock(m_senderLock);
                    m_senders.push_back(process);
                }
                ++m_requests;
                continue;
            }
            fuse_init_in start{};
            std::memcpy(&start, buffer.data() + sizeof in, std::min(sizeof start, static_cast<std::size_t>(size) - sizeof in));
            struct {
                fuse_out_header header;
                fuse_init_out init;
            } reply{};
            reply.header.len = sizeof reply;
            reply.header.unique = in.unique;
            reply.init.major = FUSE_KERNEL_VERSION;
            reply.init.minor = std::min<std::uint32_t>(start.minor, FUSE_KERNEL_MINOR_VERSION);
            reply.init.max_readahead = start.max_readahead;
            reply.init.max_background = 16;
            reply.init.congestion_threshold = 12;
            reply.init.max_write = 4096;
            reply.init.time_gran = 1;
            if (::write(m_fd, &reply, sizeof reply) != static_cast<ssize_t>(sizeof reply))
                return;
        }
    }

    static pid_t processOfThread(pid_t thread)
    {
        std::ifstream status("/proc/" + std::to_string(thread) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Tgid:", 0) == 0)
                return static_cast<pid_t>(std::atoi(line.c_str() + 5));
        return thread;
    }

    mutable std::mutex m_senderLock;
    std::vector<pid_t> m_senders;
    std::filesystem::path m_at;
    int m_fd = -1;
    bool m_mounted = false;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_requests{0};
    std::thread m_server;
};

} // namespace quaymark::testing
