#pragma once

#include "AppTrashHelperConstants.hpp"
#include "HelperPeerAdmission.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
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
    // What the request handler keeps of this connection between its requests, which run one
    // after another; gone with the connection.
    mutable std::shared_ptr<void> handlerState;
    // Takes one of the places kept for requests that wait for an administrator: the connection
    // then holds none of the places others are served in. With every such place taken it waits
    // its uid's turn for one (the uids before it served first); false when its uid waits already,
    // too many wait their turn, or its turn did not come in time. Without a listener (tests of
    // the handler alone) always true.
    std::function<bool()> enterAdministratorWait;
    // Gives that place back once the administrator answered.
    std::function<void()> leaveAdministratorWait;
    // True once the client has closed its end: it no longer waits for what it asked.
    bool clientHasHungUp() const;
};

// From one request record to its reply record (empty: no reply); none when the record is
// refused, and the connection is closed without a reply.
using HelperRequestHandler
    = std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t> record, const HelperConnectionView& connection)>;
using HelperAdmission = std::function<std::expected<HelperPeer, HelperAdmissionRefusal>(int connection)>;
using HelperJournal = std::function<void(const std::string& line)>;
// Whether a record may be served: its sender (the pidfd the kernel attached, -1 without one) is
// the admitted peer, which still passes admission; asked before each request.
using HelperRecheck = std::function<std::expected<void, HelperAdmissionRefusal>(const HelperPeer& peer, int senderPidfd)>;

struct HelperListenerLimits {
    // Connections served at once, of all users and of one uid; one more is closed at once.
    std::size_t maxConnections = 32;
    std::size_t maxConnectionsPerUid = 4;
    // Requests waiting for an administrator's answer, of all users; of one uid at most one. Such
    // a connection holds none of the places above while it waits.
    std::size_t maxAdministratorWaits = 16;
    // With every such place taken, as many uids more wait their turn for one, first come first
    // served, each at most this long (holding no place above either); beyond, one is refused.
    std::chrono::milliseconds administratorTurnWait = AppTrashHelperConstants::administratorTurnWait;
    // A connection that sends nothing this long after it connected or after its last reply is
    // closed; with no connection at all this long, the helper ends (systemd starts it again).
    std::chrono::milliseconds idleTimeout{5000};
    // However busy it keeps it, a connection is closed this long after it was accepted.
    std::chrono::milliseconds maxLifetime{60'000};
    // The requests of one uid, over all its connections: this many at once, then this many a
    // second; one beyond waits for its turn.
    std::size_t requestBurstPerUid = 64;
    double requestsPerSecondPerUid = 20.0;
};

// Accepts connections on a listening SOCK_SEQPACKET socket, within the limits. Each connection is
// checked, then its requests run one after another on a thread of its own, its peer checked again
// before each. A record that is empty, cut short, passes descriptors or is refused by the handler,
// a peer that no longer passes, a connection idle past the time-out and one past its lifetime are
// closed unanswered. With every place taken, a uid that holds fewer connections than another
// gets the place of one of that other's that is idle or only waits for its uid's turn, so one
// uid sending on all its connections at once holds no place against another. Refusals are journal lines naming the peer's uid and
// pid and the reason, the first few of each uid and second in full; the others of that second
// are counted into one line once it is over. The registry of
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
    // Requests waiting for their uid's turn now, from any thread.
    std::size_t requestsWaitingForTurn() const;

private:
    struct Connection {
        std::thread thread;
        uid_t uid = 0;
        bool evicted = false;
        bool waitingAdministrator = false;
    };
    struct RefusalFold {
        std::chrono::steady_clock::time_point since;
        std::uint64_t written = 0;
        std::uint64_t folded = 0;
    };
    // Refusal lines of one uid written in full each second; the rest are counted.
    static constexpr std::uint64_t refusalLinesPerSecond = 3;
    struct RequestBucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };

    // A refusal's journal line, folded as the class comment says.
    void refusal(uid_t uid, const std::string& line);
    // Lines for the refusals folded in a second that is over; whether any are still pending.
    bool flushRefusals();
    // Closes a connection of the uid holding the most, when it holds more than `uid`: an idle one,
    // else one whose request only waits for its uid's turn (never one running a request); false
    // when there is none to close. Under m_lock.
    bool evictForLocked(uid_t uid);
    // Whether the connection holds one of the places connections are served in. Under m_lock.
    static bool holdsPlace(const Connection& connection) { return !connection.evicted && !connection.waitingAdministrator; }
    bool enterAdministratorWait(std::uint64_t id, uid_t uid);
    void leaveAdministratorWait(std::uint64_t id, uid_t uid);
    // How long the uid's next request waits for its turn (taking that turn).
    std::chrono::steady_clock::duration takeRequestTurn(uid_t uid);

    void serve(std::uint64_t id, AppTrashHelperFileDescriptor socket, const std::string& who, uid_t uid);
    // Waits for the next record; false once the deadline passed without one.
    bool waitForRecord(int socket, std::chrono::steady_clock::time_point deadline) const;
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
    std::map<std::uint64_t, bool> m_busy; // admitted connections running a request now
    std::map<std::uint64_t, bool> m_waitingTurn; // admitted connections whose request waits for its uid's turn
    std::atomic<std::size_t> m_waitingTurnCount{0}; // m_waitingTurn.size(), for other threads
    std::size_t m_waitingAdmission = 0;
    std::size_t m_requestsInFlight = 0;
    bool m_anyAdmitted = false;
    std::map<std::uint64_t, Connection> m_threads;
    std::atomic<std::size_t> m_held{0}; // m_threads.size(), for other threads
    // Since when no connection has been open.
    std::chrono::steady_clock::time_point m_idleSince = std::chrono::steady_clock::now();
    std::vector<std::uint64_t> m_finishedThreads;
    std::uint64_t m_nextID = 1;
    std::mutex m_refusalLock;
    std::map<uid_t, RefusalFold> m_refusals;
    std::map<uid_t, RequestBucket> m_buckets; // under m_lock
    std::map<uid_t, std::uint64_t> m_administratorWaits; // uid to its waiting connection, under m_lock
    std::deque<std::pair<std::uint64_t, uid_t>> m_administratorQueue; // waiting their turn for one, first first, under m_lock
    std::condition_variable m_administratorPlaceFreed;
};

// The socket systemd passed (LISTEN_PID is this process, LISTEN_FDS is 1: fd 3), checked to be a
// listening SOCK_SEQPACKET socket; the variables are removed. -1 without one.
int socketFromActivation();

// A listening SOCK_SEQPACKET socket bound at the path (tests: the helper run as a user); a
// socket left at the path is replaced, any other file is not.
std::expected<AppTrashHelperFileDescriptor, std::string> listenAt(const std::string& path);

} // namespace quaymark::helper
