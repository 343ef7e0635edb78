#pragma once

#include "HelperPeerAdmission.hpp"

#include <atomic>
#include <chrono>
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
// Whether an admitted peer still passes admission; asked before each of its requests.
using HelperRecheck = std::function<std::expected<void, HelperAdmissionRefusal>(const HelperPeer& peer)>;

struct HelperListenerLimits {
    // Connections served at once, of all users and of one uid; one more is closed at once.
    std::size_t maxConnections = 32;
    std::size_t maxConnectionsPerUid = 4;
    // A connection that sends nothing this long after it connected or after its last reply is
    // closed; with no connection at all this long, the helper ends (systemd starts it again).
    std::chrono::milliseconds idleTimeout{5000};
};

// Accepts connections on a listening SOCK_SEQPACKET socket, within the limits. Each connection is
// checked, then its requests run one after another on a thread of its own, its peer checked again
// before each. A record that is empty, cut short, passes descriptors or is refused by the handler,
// a peer that no longer passes, and a connection idle past the time-out are closed unanswered.
// Every refusal is one journal line naming the peer's uid and pid and the reason. The registry of
// admitted connections and the count of requests in flight share one lock. run() returns once the
// last admitted connection has closed and no request is still running (and none waits to be
// admitted), or when no connection at all has been open for the idle time-out.
class HelperListener {
public:
    HelperListener(AppTrashHelperFileDescriptor listening, HelperAdmission admission, HelperRecheck recheck, HelperRequestHandler handler,
                   HelperJournal journal, HelperListenerLimits limits = {});
    ~HelperListener();
    HelperListener(const HelperListener&) = delete;
    HelperListener& operator=(const HelperListener&) = delete;

    // Serves until the last connection's requests are done; 0 then, 1 when the socket fails.
    int run();
    // Connections that hold a place within the limits now, from any thread: a closed one has let
    // its place go once this no longer counts it.
    std::size_t connectionsHeld() const;

private:
    struct Connection {
        std::thread thread;
        uid_t uid = 0;
    };

    void serve(std::uint64_t id, AppTrashHelperFileDescriptor socket, const std::string& who);
    // Waits for the next record; false once the connection was idle for the time-out.
    bool waitForRecord(int socket) const;
    void finished(std::uint64_t id);
    bool shouldEndLocked() const;
    void wake();
    void joinFinished();

    AppTrashHelperFileDescriptor m_listening;
    AppTrashHelperFileDescriptor m_wake;
    HelperAdmission m_admission;
    HelperRecheck m_recheck;
    HelperRequestHandler m_handler;
    HelperJournal m_journal;
    HelperListenerLimits m_limits;

    std::mutex m_lock;
    std::map<std::uint64_t, int> m_admitted; // the registry: connection id to its socket
    std::size_t m_waitingAdmission = 0;
    std::size_t m_requestsInFlight = 0;
    bool m_anyAdmitted = false;
    std::map<std::uint64_t, Connection> m_threads;
    std::atomic<std::size_t> m_held{0}; // m_threads.size(), for other threads
    // Since when no connection has been open.
    std::chrono::steady_clock::time_point m_idleSince = std::chrono::steady_clock::now();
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
