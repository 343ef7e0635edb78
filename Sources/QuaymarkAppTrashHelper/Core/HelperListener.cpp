#include "HelperListener.hpp"

#include "AppTrashHelperRecordReceiver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#ifndef SO_PASSPIDFD
#define SO_PASSPIDFD 76
#endif

namespace quaymark::helper {

bool HelperConnectionView::clientHasHungUp() const
{
    struct pollfd state{socket, POLLRDHUP, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

namespace {

// "uid=1000 pid=4242" of a connection's peer as SO_PEERCRED has it; "uid=? pid=?" without one.
std::string peerNamed(int socket, uid_t& uid)
{
    struct ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials)) {
        uid = static_cast<uid_t>(-1);
        return "uid=? pid=?";
    }
    uid = credentials.uid;
    return "uid=" + std::to_string(credentials.uid) + " pid=" + std::to_string(credentials.pid);
}

} // namespace

HelperListener::HelperListener(AppTrashHelperFileDescriptor listening, HelperAdmission admission, HelperRecheck recheck,
                               HelperRequestHandler handler, HelperJournal journal, HelperListenerLimits limits)
    : m_listening(std::move(listening)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_admission(std::move(admission)),
      m_recheck(std::move(recheck)),
      m_handler(std::move(handler)),
      m_journal(std::move(journal)),
      m_limits(limits)
{
}

HelperListener::~HelperListener()
{
    for (auto& [id, connection] : m_threads) {
        if (connection.thread.joinable())
            connection.thread.join();
    }
}

void HelperListener::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof(one));
}

bool HelperListener::shouldEndLocked() const
{
    return m_anyAdmitted && m_admitted.empty() && m_requestsInFlight == 0 && m_waitingAdmission == 0;
}

void HelperListener::joinFinished()
{
    std::vector<std::uint64_t> done;
    {
        std::lock_guard lock(m_lock);
        done.swap(m_finishedThreads);
    }
    for (std::uint64_t id : done) {
        auto found = m_threads.find(id);
        if (found == m_threads.end())
            continue;
        found->second.thread.join();
        m_threads.erase(found);
        m_held = m_threads.size();
        if (m_threads.empty())
            m_idleSince = std::chrono::steady_clock::now();
    }
}

int HelperListener::run()
{
    if (!m_listening.isOpen() || !m_wake.isOpen())
        return 1;
    const int passPidfd = 1;
    if (::setsockopt(m_listening.get(), SOL_SOCKET, SO_PASSPIDFD, &passPidfd, sizeof(passPidfd)) != 0) {
        m_journal(std::string("the socket cannot name the sender of each record (SO_PASSPIDFD): ") + std::strerror(errno));
        return 1;
    }
    m_idleSince = std::chrono::steady_clock::now();
    for (;;) {
        // With no connection open, wait no longer than the idle time-out has left; with folded
        // refusals, no longer than their second.
        int timeout = -1;
        if (m_threads.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_idleSince + m_limits.idleTimeout
                                                                                    - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
        }
        if (flushRefusals())
            timeout = timeout < 0 ? 1000 : std::min(timeout, 1000);
        struct pollfd waits[2] = {{m_listening.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_journal(std::string("listening failed: ") + std::strerror(errno));
            return 1;
        }
        if (waits[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wake.get(), &count, sizeof(count));
        }
        joinFinished();
        {
            std::lock_guard lock(m_lock);
            if (shouldEndLocked())
                break;
        }
        if (!(waits[0].revents & POLLIN)) {
            if (m_threads.empty() && std::chrono::steady_clock::now() >= m_idleSince + m_limits.idleTimeout) {
                m_journal("ending: no connection for " + std::to_string(m_limits.idleTimeout.count()) + " ms");
                break;
            }
            continue;
        }
        AppTrashHelperFileDescriptor connection(::accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.isOpen())
            continue;
        // Each record names its sender from now on (the listening socket passed this on to
        // records sent before the accept).
        const int passPidfd = 1;
        ::setsockopt(connection.get(), SOL_SOCKET, SO_PASSPIDFD, &passPidfd, sizeof(passPidfd));
        uid_t uid = 0;
        std::string who = peerNamed(connection.get(), uid);
        std::unique_lock lock(m_lock);
        const auto ofUid = static_cast<std::size_t>(std::count_if(m_threads.begin(), m_threads.end(), [uid](const auto& entry) {
            return entry.second.uid == uid && holdsPlace(entry.second);
        }));
        if (ofUid >= m_limits.maxConnectionsPerUid) {
            lock.unlock();
            refusal(uid, "refused a connection " + who + ": its user has " + std::to_string(ofUid) + " connections already");
            continue;
        }
        const auto held = static_cast<std::size_t>(
            std::count_if(m_threads.begin(), m_threads.end(), [](const auto& entry) { return holdsPlace(entry.second); }));
        // Closed connections leave within moments; never more of them than places.
        if (m_threads.size() >= 2 * (m_limits.maxConnections + m_limits.maxAdministratorWaits)
            || (held >= m_limits.maxConnections && !evictForLocked(uid))) {
            lock.unlock();
            refusal(uid, "refused a connection " + who + ": " + std::to_string(m_limits.maxConnections) + " are served already");
            continue;
        }
        const std::uint64_t id = m_nextID++;
        ++m_waitingAdmission;
        m_threads.emplace(id, Connection{std::thread([this, id, who, uid, socket = std::move(connection)]() mutable {
                                             serve(id, std::move(socket), who, uid);
                                         }),
                                         uid, false, false});
        m_held = m_threads.size();
    }
    m_listening.reset();
    for (auto& [id, connection] : m_threads)
        connection.thread.join();
    m_threads.clear();
    m_held = 0;
    flushRefusals();
    {
        // What is still folded is told before the end.
        std::lock_guard lock(m_refusalLock);
        for (const auto& [uid, fold] : m_refusals) {
            if (fold.folded > 0)
                m_journal("refused " + std::to_string(fold.folded) + " more times uid=" + std::to_string(uid) + " in the second after its last line");
        }
        m_refusals.clear();
    }
    return 0;
}

void HelperListener::refusal(uid_t uid, const std::string& line)
{
    std::lock_guard lock(m_refusalLock);
    const auto now = std::chrono::steady_clock::now();
    RefusalFold& fold = m_refusals[uid];
    if (fold.since == std::chrono::steady_clock::time_point{} || now - fold.since >= std::chrono::seconds(1)) {
        if (fold.folded > 0)
            m_journal("refused " + std::to_string(fold.folded) + " more times uid=" + std::to_string(uid) + " in the second after its last line");
        fold = {now, 0, 0};
    }
    if (fold.written >= refusalLinesPerSecond) {
        ++fold.folded;
        return;
    }
    ++fold.written;
    m_journal(line);
    // A bounded table: uids whose second is over and that have nothing folded go first.
    if (m_refusals.size() > 4096) {
        std::erase_if(m_refusals, [&](const auto& entry) { return entry.second.folded == 0 && now - entry.second.since >= std::chrono::seconds(1); });
        if (m_refusals.size() > 4096)
            m_refusals.clear();
    }
}

bool HelperListener::flushRefusals()
{
    std::lock_guard lock(m_refusalLock);
    const auto now = std::chrono::steady_clock::now();
    bool pending = false;
    for (auto entry = m_refusals.begin(); entry != m_refusals.end();) {
        RefusalFold& fold = entry->second;
        if (now - fold.since < std::chrono::seconds(1)) {
            pending = pending || fold.folded > 0;
            ++entry;
            continue;
        }
        if (fold.folded > 0)
            m_journal("refused " + std::to_string(fold.folded) + " more times uid=" + std::to_string(entry->first) + " in the second after its last line");
        entry = m_refusals.erase(entry);
    }
    return pending;
}

bool HelperListener::evictForLocked(uid_t uid)
{
    std::map<uid_t, std::size_t> counts;
    for (const auto& [id, connection] : m_threads) {
        if (holdsPlace(connection))
            ++counts[connection.uid];
    }
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end() || most->second <= counts[uid] + 1)
        return false;
    for (const bool waiting : {false, true}) {
        for (auto& [id, connection] : m_threads) {
            const auto admitted = m_admitted.find(id);
            if (!holdsPlace(connection) || connection.uid != most->first || admitted == m_admitted.end() || m_busy.contains(id)
                || m_waitingTurn.contains(id) != waiting)
                continue;
            // Its thread sees the end and lets the place go; a waiting request is not carried out.
            ::shutdown(admitted->second, SHUT_RDWR);
            connection.evicted = true;
            refusal(connection.uid, std::string(waiting ? "closed a connection waiting for its user's turn" : "closed an idle connection")
                                        + " uid=" + std::to_string(connection.uid) + ": its user holds the most, and uid=" + std::to_string(uid)
                                        + " needs a place");
            return true;
        }
    }
    return false;
}

std::chrono::steady_clock::duration HelperListener::takeRequestTurn(uid_t uid)
{
    std::lock_guard lock(m_lock);
    const auto now = std::chrono::steady_clock::now();
    const double burst = static_cast<double>(std::max<std::size_t>(m_limits.requestBurstPerUid, 1));
    const double rate = std::max(m_limits.requestsPerSecondPerUid, 0.001);
    auto [found, added] = m_buckets.try_emplace(uid, RequestBucket{burst, now});
    RequestBucket& bucket = found->second;
    bucket.tokens = std::min(burst, bucket.tokens + std::chrono::duration<double>(now - bucket.at).count() * rate);
    bucket.at = now;
    bucket.tokens -= 1.0;
    if (m_buckets.size() > 4096)
        std::erase_if(m_buckets, [&](const auto& entry) { return entry.first != uid && entry.second.tokens >= burst - 1.0; });
    if (bucket.tokens >= 0)
        return {};
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(-bucket.tokens / rate));
}

std::size_t HelperListener::connectionsHeld() const
{
    return m_held;
}

std::size_t HelperListener::requestsWaitingForTurn() const
{
    return m_waitingTurnCount;
}

bool HelperListener::enterAdministratorWait(std::uint64_t id, uid_t uid)
{
    std::unique_lock lock(m_lock);
    const auto self = m_threads.find(id);
    const auto queued = [&] {
        return std::ranges::any_of(m_administratorQueue, [uid](const auto& entry) { return entry.second == uid; });
    };
    if (self == m_threads.end() || self->second.evicted || m_administratorWaits.contains(uid) || queued())
        return false;
    const auto takePlace = [&] {
        m_administratorWaits.emplace(uid, id);
        self->second.waitingAdministrator = true;
    };
    if (m_administratorQueue.empty() && m_administratorWaits.size() < m_limits.maxAdministratorWaits) {
        takePlace();
        return true;
    }
    // Every place taken: the uid waits its turn behind the uids that came before it, holding no
    // place of those connections are served in, until a place is its own, its client hangs up or
    // its time is up.
    // A place freed but not yet taken by the first in line is that one's: it counts as no longer
    // waiting, so that a uid coming meanwhile is queued, not refused.
    const std::size_t freePlaces = m_limits.maxAdministratorWaits - std::min(m_administratorWaits.size(), m_limits.maxAdministratorWaits);
    if (m_administratorQueue.size() >= m_limits.maxAdministratorWaits + freePlaces)
        return false;
    m_administratorQueue.emplace_back(id, uid);
    self->second.waitingAdministrator = true;
    m_journal("uid=" + std::to_string(uid) + " waits its turn to ask the administrator: " + std::to_string(m_administratorQueue.size())
              + " in line, every place for a wait taken");
    const auto giveUpAt = std::chrono::steady_clock::now() + m_limits.administratorTurnWait;
    const int socket = m_admitted.contains(id) ? m_admitted.at(id) : -1;
    for (;;) {
        if (m_administratorQueue.front().first == id && m_administratorWaits.size() < m_limits.maxAdministratorWaits) {
            m_administratorQueue.pop_front();
            takePlace();
            m_administratorPlaceFreed.notify_all();
            return true;
        }
        struct pollfd state{socket, POLLRDHUP, 0};
        const bool hungUp = socket >= 0 && ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (std::chrono::steady_clock::now() >= giveUpAt || hungUp)
            break;
        // Woken by a place freed; a hang-up is looked for now and then.
        m_administratorPlaceFreed.wait_for(lock, std::chrono::milliseconds(250));
    }
    std::erase_if(m_administratorQueue, [id](const auto& entry) { return entry.first == id; });
    if (const auto still = m_threads.find(id); still != m_threads.end())
        still->second.waitingAdministrator = false;
    m_administratorPlaceFreed.notify_all();
    return false;
}

void HelperListener::leaveAdministratorWait(std::uint64_t id, uid_t uid)
{
    {
        std::lock_guard lock(m_lock);
        if (const auto found = m_administratorWaits.find(uid); found != m_administratorWaits.end() && found->second == id)
            m_administratorWaits.erase(found);
        if (const auto self = m_threads.find(id); self != m_threads.end())
            self->second.waitingAdministrator = false;
    }
    // The first uid waiting its turn takes the place; a connection refused while every place was
    // held may find one now.
    m_administratorPlaceFreed.notify_all();
    wake();
}

void HelperListener::finished(std::uint64_t id)
{
    {
        std::lock_guard lock(m_lock);
        m_finishedThreads.push_back(id);
    }
    wake();
}

bool HelperListener::waitForRecord(int socket, std::chrono::steady_clock::time_point deadline) const
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd readable{socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000)));
        if (ready > 0)
            return true;
        if (ready == 0 && left.count() <= 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return true; // the receive that follows reports it
    }
}

void HelperListener::serve(std::uint64_t id, AppTrashHelperFileDescriptor socket, const std::string& who, uid_t uid)
{
    const auto accepted = std::chrono::steady_clock::now();
    std::expected<HelperPeer, HelperAdmissionRefusal> peer = m_admission(socket.get());
    if (!peer) {
        refusal(uid, "refused a connection " + who + ": " + std::string(toText(peer.error())));
        std::lock_guard lock(m_lock);
        --m_waitingAdmission;
        socket.reset();
        m_finishedThreads.push_back(id);
        wake();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        --m_waitingAdmission;
        m_admitted.emplace(id, socket.get());
        m_anyAdmitted = true;
    }
    HelperConnectionView view{*peer, socket.get()};
    const uid_t peerUid = peer->uid;
    view.enterAdministratorWait = [this, id, peerUid] { return enterAdministratorWait(id, peerUid); };
    view.leaveAdministratorWait = [this, id, peerUid] { leaveAdministratorWait(id, peerUid); };
    const std::string admitted = "uid=" + std::to_string(peer->uid) + " pid=" + std::to_string(peer->pid);
    std::vector<std::uint8_t> record;
    const auto endOfLife = accepted + m_limits.maxLifetime;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const bool lifeEndsFirst = endOfLife <= now + m_limits.idleTimeout;
        if (!waitForRecord(socket.get(), std::min(now + m_limits.idleTimeout, endOfLife))) {
            if (lifeEndsFirst)
                refusal(peer->uid, "closed a connection " + admitted + ": it lived its " + std::to_string(m_limits.maxLifetime.count()) + " ms");
            else
                refusal(peer->uid, "closed a connection " + admitted + ": it sent nothing for " + std::to_string(m_limits.idleTimeout.count()) + " ms");
            break;
        }
        const AppTrashHelperReceived received = receiveAppTrashHelperRecord(socket.get(), record, false);
        const AppTrashHelperFileDescriptor sender(received.senderPidfd);
        if (received.status == AppTrashHelperReceiveStatus::refused) {
            refusal(peer->uid, "record refused " + admitted + ": longer than a message may be, or passing descriptors; the connection is closed");
            break;
        }
        if (received.status == AppTrashHelperReceiveStatus::closed) {
            // An empty record reads like the end; only a peer that has not hung up sent one.
            if (!view.clientHasHungUp())
                refusal(peer->uid, "record refused " + admitted + ": an empty record; the connection is closed");
            break;
        }
        if (received.status != AppTrashHelperReceiveStatus::record)
            break;
        if (m_recheck) {
            if (const auto still = m_recheck(*peer, sender.get()); !still) {
                refusal(peer->uid, "closed a connection " + admitted + ": " + std::string(toText(still.error())));
                break;
            }
        }
        {
            std::lock_guard lock(m_lock);
            ++m_requestsInFlight;
        }
        // Its uid's turn, unless the client hangs up meanwhile. Waiting only for that turn, the
        // connection is not busy: its place may go to another uid (the socket is then shut down).
        if (const auto wait = takeRequestTurn(peer->uid); wait > std::chrono::steady_clock::duration::zero()) {
            {
                std::lock_guard lock(m_lock);
                m_waitingTurn[id] = true;
                m_waitingTurnCount = m_waitingTurn.size();
            }
            const auto turn = std::chrono::steady_clock::now() + wait;
            bool hungUp = false;
            for (auto now = std::chrono::steady_clock::now(); now < turn && !hungUp; now = std::chrono::steady_clock::now()) {
                struct pollfd state{socket.get(), POLLRDHUP, 0};
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(turn - now).count() + 1;
                hungUp = ::poll(&state, 1, static_cast<int>(std::min<std::int64_t>(left, 60'000))) > 0;
            }
            std::lock_guard lock(m_lock);
            m_waitingTurn.erase(id);
            m_waitingTurnCount = m_waitingTurn.size();
            if (hungUp) {
                --m_requestsInFlight;
                break;
            }
        }
        {
            std::lock_guard lock(m_lock);
            if (const auto self = m_threads.find(id); self != m_threads.end() && self->second.evicted) {
                --m_requestsInFlight;
                break;
            }
            m_busy[id] = true;
        }
        const std::optional<std::vector<std::uint8_t>> reply = m_handler(std::span<const std::uint8_t>(record.data(), received.size), view);
        if (reply && !reply->empty() && ::send(socket.get(), reply->data(), reply->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply->size()))
            m_journal("a reply to " + admitted + " was not sent: " + std::strerror(errno));
        std::lock_guard lock(m_lock);
        --m_requestsInFlight;
        m_busy.erase(id);
        if (!reply)
            break;
    }
    std::lock_guard lock(m_lock);
    m_admitted.erase(id);
    socket.reset();
    m_finishedThreads.push_back(id);
    wake();
}

int socketFromActivation()
{
    const char* listenPid = std::getenv("LISTEN_PID");
    const char* listenFds = std::getenv("LISTEN_FDS");
    long pid = 0;
    long count = 0;
    const bool named = listenPid && listenFds
        && std::from_chars(listenPid, listenPid + std::strlen(listenPid), pid).ec == std::errc()
        && std::from_chars(listenFds, listenFds + std::strlen(listenFds), count).ec == std::errc();
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (!named || pid != static_cast<long>(::getpid()) || count != 1)
        return -1;
    constexpr int fd = 3;
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
        return -1;
    length = sizeof(listening);
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

std::expected<AppTrashHelperFileDescriptor, std::string> listenAt(const std::string& path)
{
    // Bound and listening under a name beside it first, then renamed into place: a client that
    // finds the socket there is never refused for coming between the bind and the listen.
    const std::string staged = path + ".new";
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || staged.size() >= sizeof(address.sun_path))
        return std::unexpected("the socket path is empty or too long: " + path);
    std::memcpy(address.sun_path, staged.c_str(), staged.size());
    for (const std::string& name : {path, staged}) {
        struct stat existing{};
        if (::lstat(name.c_str(), &existing) == 0 && !S_ISSOCK(existing.st_mode))
            return std::unexpected("something other than a socket stands at " + name);
    }
    ::unlink(staged.c_str());
    AppTrashHelperFileDescriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return std::unexpected(std::string("no socket: ") + std::strerror(errno));
    if (::bind(socket.get(), reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(socket.get(), 16) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(staged.c_str());
        return std::unexpected("cannot listen at " + path + ": " + reason);
    }
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(staged.c_str());
        return std::unexpected("cannot put the socket at " + path + ": " + reason);
    }
    return socket;
}

} // namespace quaymark::helper
