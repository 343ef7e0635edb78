#pragma once

#include "HelperPeerAdmission.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace quaymark::helper {

// One admitted connection as a request handler sees it.
struct HelperConnectionView {
    const HelperPeer& peer;
    int socket = -1;
    // True once the client has closed its end: it no longer waits for what it asked.
    bool clientHasHungUp() const;
};

// From one request record to its reply record (empty: no reply); none when the record is
// refused, and the connection is closed without a reply.
using HelperRequestHandler
    = std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t> record, const HelperConnectionView& connection)>;
using HelperAdmission = std::function<std::expected<HelperPeer, HelperAdmissionRefusal>(int connection)>;
using HelperJournal = std::function<void(const std::string& line)>;

// Accepts connections on a listening SOCK_SEQPACKET socket. Each connection is checked, then its
// requests run one after another on a thread of its own. A record that is cut short, passes
// descriptors or is refused by the handler closes its connection unanswered. The registry of
// admitted connections and
// the count of requests in flight share one lock. run() returns once the last admitted connection
// has closed and no request is still running (and none waits to be admitted).
class HelperListener {
public:
    // Connections served at once; one more is closed at once.
    static constexpr std::size_t maxConnections = 32;

    HelperListener(AppTrashHelperFileDescriptor listening, HelperAdmission admission, HelperRequestHandler handler, HelperJournal journal);
    ~HelperListener();
    HelperListener(const HelperListener&) = delete;
    HelperListener& operator=(const HelperListener&) = delete;

    // Serves until the last connection's requests are done; 0 then, 1 when the socket fails.
    int run();

private:
    void serve(std::uint64_t id, AppTrashHelperFileDescriptor socket);
    void finished(std::uint64_t id);
    bool shouldEndLocked() const;
    void wake();
    void joinFinished();

    AppTrashHelperFileDescriptor m_listening;
    AppTrashHelperFileDescriptor m_wake;
    HelperAdmission m_admission;
    HelperRequestHandler m_handler;
    HelperJournal m_journal;

    std::mutex m_lock;
    std::map<std::uint64_t, int> m_admitted; // the registry: connection id to its socket
    std::size_t m_waitingAdmission = 0;
    std::size_t m_requestsInFlight = 0;
    bool m_anyAdmitted = false;
    std::map<std::uint64_t, std::thread> m_threads;
    std::vector<std::uint64_t> m_finishedThreads;
    std::uint64_t m_nextID = 1;
};

// The socket systemd passed (LISTEN_PID is this process, LISTEN_FDS is 1: fd 3), checked to be a
// listening SOCK_SEQPACKET socket; the variables are removed. -1 without one.
int socketFromActivation();

// A listening SOCK_SEQPACKET socket bound at the path (tests: the helper run as a user); a
// socket left at the path is replaced, any other file is not.
std::expected<AppTrashHelperFileDescriptor, std::string> listenAt(const std::string& path);

} // namespace quaymark::helper
