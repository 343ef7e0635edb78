#pragma once

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperMessage.hpp"
#include "HelperRecordSender.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quaymark::testing {

// A SOCK_SEQPACKET connection of this process to the socket at the path; -1 when none is made.
inline int connectToHelperSocket(const std::string& path)
{
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The helper program run as a user on a socket in a temporary folder, working beneath a folder
// of its own that stands for "/". Run by root with `asRoot`, the real helper runs as root as
// systemd starts it (its socket on fd 3, no arguments), serving "/" in a mount namespace of its
// own where fs.protected_symlinks reads 1, /usr/local/bin/Quaymark is this test program, the
// system's applications folders (/usr/share/applications, /usr/local/share/applications) hold
// only what a test puts there, and the user database also holds two requesters, 60001 and 60002,
// whose homes are temporary folders;
// the requests come from those uids. Run by root without `asRoot`, the helper and the requests
// run as "nobody".
class HelperProgramHarness {
public:
    // Generous: the machine may be busy; nothing waits this long when the code is right.
    static constexpr int patienceMs = 20000;
    static constexpr uid_t requesterUid = 60001;
    static constexpr uid_t otherRequesterUid = 60002;

    explicit HelperProgramHarness(bool asRoot = false)
    {
        m_asRoot = asRoot && ::geteuid() == 0;
        if (asRoot && !m_asRoot)
            return;
        if (!m_base.isValid())
            return;
        base = std::filesystem::canonical(m_base.path().toStdString());
        ::chmod(base.c_str(), 0755);
        if (m_asRoot) {
            servedUid = requesterUid;
            servedGid = requesterUid;
            rootFolder = "/";
            std::filesystem::create_directories(base / "home");
            home = (base / "home" / "requester").string();
            otherHome = (base / "home" / "other").string();
            for (const auto& [folder, uid] : {std::pair{home, requesterUid}, std::pair{otherHome, otherRequesterUid}}) {
                std::filesystem::create_directory(folder);
                ::chmod(folder.c_str(), 0755);
                [[maybe_unused]] const int changed = ::chown(folder.c_str(), uid, uid);
            }
            const auto copyWith = [this](const char* system, const std::string& added) {
                std::ifstream in(system);
                std::ofstream out(base / std::filesystem::path(system).filename());
                out << in.rdbuf() << added;
            };
            copyWith("/etc/passwd", "quaymark-requester:x:60001:60001::" + home + ":/usr/sbin/nologin\n"
                                    "quaymark-other:x:60002:60002::" + otherHome + ":/usr/sbin/nologin\n");
            copyWith("/etc/group", "quaymark-requester:x:60001:\nquaymark-other:x:60002:\n");
            std::ofstream(base / "one") << "1\n";
        } else {
            servedUid = ::geteuid() == 0 ? 65534 : ::geteuid();
            servedGid = ::geteuid() == 0 ? 65534 : ::getegid();
            if (const struct passwd* entry = ::getpwuid(servedUid); entry && entry->pw_dir)
                home = entry->pw_dir;
            if (home.empty() || home.front() != '/')
                return;
            rootFolder = base / "root";
            makeFolder("/");
            makeFolder(home);
        }
        const std::filesystem::path run = base / "run";
        std::filesystem::create_directories(run);
        own(run);
        socketPath = (run / "app-trash-helper.socket").string();
        m_ready = true;
    }
    ~HelperProgramHarness() { stop(); }

    bool isReady() const { return m_ready; }

    static std::string ownExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

    // A path as the helper sees it on this machine.
    std::filesystem::path host(const std::string& path) const { return rootFolder / std::filesystem::path(path).relative_path(); }
    void own(const std::filesystem::path& hostPath) const
    {
        if (::geteuid() == 0)
            [[maybe_unused]] const int changed = ::lchown(hostPath.c_str(), servedUid, servedGid);
    }
    // Every missing folder down to the path is made and given to the served user.
    void makeFolder(const std::string& path) const
    {
        std::filesystem::path walked = rootFolder;
        std::filesystem::create_directories(walked);
        if (!m_asRoot)
            own(walked);
        for (const auto& piece : std::filesystem::path(path).relative_path()) {
            walked /= piece;
            if (!std::filesystem::exists(walked)) {
                std::filesystem::create_directory(walked);
                ::chmod(walked.c_str(), 0755);
                own(walked);
            }
        }
    }
    void makeFile(const std::string& path, const std::string& text = "data") const
    {
        makeFolder(std::filesystem::path(path).parent_path().string());
        std::ofstream(host(path)) << text;
        own(host(path));
    }
    bool exists(const std::string& path) const { return std::filesystem::exists(std::filesystem::symlink_status(host(path))); }

    // Starts the helper serving `client`; with `activated` it gets its socket as systemd passes it.
    bool start(const std::string& client, const std::string& busAddress = {}, bool activated = false)
    {
        if (m_asRoot)
            return startAsRoot(client, busAddress);
        QStringList arguments;
        QString program = QString::fromLatin1(QUAYMARK_TRASH_HELPER_PROGRAM);
        QStringList helperArguments{QStringLiteral("--client"), QString::fromStdString(client), QStringLiteral("--root"),
                                    QString::fromStdString(rootFolder.string())};
        if (!activated)
            helperArguments << QStringLiteral("--socket") << QString::fromStdString(socketPath);
        if (!busAddress.empty())
            helperArguments << QStringLiteral("--bus") << QString::fromStdString(busAddress);
        helperArguments << QStringLiteral("--idle-timeout") << QString::number(idleTimeoutMs);
        if (requestsPerSecond > 0)
            helperArguments << QStringLiteral("--requests-per-second") << QString::number(requestsPerSecond);
        if (activated) {
            // As systemd starts it: the socket on fd 3, LISTEN_PID naming the helper's own pid.
            arguments << QStringLiteral("-c") << QStringLiteral("LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"") << program << helperArguments;
            program = QStringLiteral("/bin/sh");
            m_activationSocket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            struct sockaddr_un address = socketAddress();
            if (::bind(m_activationSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_activationSocket, 16) != 0)
                return false;
            // As systemd's SocketMode=0666.
            ::chmod(socketPath.c_str(), 0666);
            const int passed = m_activationSocket;
            m_process.setChildProcessModifier([passed] { ::dup2(passed, 3); });
        } else {
            arguments = helperArguments;
        }
        if (::geteuid() == 0) {
            arguments.prepend(program);
            arguments.prepend(QStringLiteral("--clear-groups"));
            arguments.prepend(QStringLiteral("--regid=%1").arg(servedGid));
            arguments.prepend(QStringLiteral("--reuid=%1").arg(servedUid));
            program = QStringLiteral("setpriv");
        }
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        // The journal goes to a file: a pipe nobody drains would stop the helper once full.
        m_process.setStandardErrorFile(QString::fromStdString((base / "journal.log").string()));
        m_process.start();
        if (!m_process.waitForStarted(patienceMs))
            return false;
        if (activated)
            return true;
        // Listening once its socket stands there.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < patienceMs) {
            struct stat info{};
            if (::stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForFinished(20);
        }
        return false;
    }
    bool waitForExit()
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(patienceMs);
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(patienceMs);
        }
        if (m_activationSocket >= 0) {
            ::close(m_activationSocket);
            m_activationSocket = -1;
        }
    }
    // What the helper wrote to its journal so far.
    std::string journal() const
    {
        std::ifstream file(base / "journal.log");
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Waits until the journal holds `count` lines with `text`.
    bool waitForJournal(const std::string& text, int count = 1)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const std::string lines = journal();
            int found = 0;
            for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1))
                ++found;
            if (found >= count)
                return true;
            if (waited.elapsed() > patienceMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForFinished(20);
        }
    }

    // A connection of this process (the test program itself).
    int connect() const { return connectToHelperSocket(socketPath); }
    // One request on a connection of this process; none when the helper closed it or said nothing.
    static std::optional<AppTrashHelperReply> ask(int fd, const AppTrashHelperRequest& request)
    {
        const auto frame = encodeAppTrashHelperRequest(request);
        if (!frame || ::send(fd, frame->data(), frame->size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame->size()))
            return std::nullopt;
        struct pollfd readable{fd, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&readable, 1, patienceMs);
        while (ready < 0 && errno == EINTR);
        if (ready != 1)
            return std::nullopt;
        std::vector<std::uint8_t> reply(AppTrashHelperConstants::kMaxMessageBytes + 1);
        const ssize_t size = ::recv(fd, reply.data(), reply.size(), 0);
        if (size <= 0)
            return std::nullopt;
        auto decoded = decodeAppTrashHelperReply(std::span<const std::uint8_t>(reply.data(), static_cast<std::size_t>(size)));
        return decoded ? std::optional<AppTrashHelperReply>(*decoded) : std::nullopt;
    }

    // One step of a served user's process: a request on one of its connections (opened at its
    // first use), or, without a request, closing that connection.
    struct Step {
        int connection = 0;
        std::optional<AppTrashHelperRequest> request;
        // Sent instead of the encoded request when not empty.
        std::vector<std::uint8_t> raw;
        // The record also passes a descriptor (one end of a pipe).
        bool passDescriptor = false;
        bool sends() const { return request || !raw.empty() || passDescriptor; }
    };
    // How each sending step of the last run ended.
    enum class StepEnd : std::uint8_t { replied, closed, silent };
    std::vector<StepEnd> lastStepEnds;
    static constexpr int maximumConnections = 4;

    // The requests sent, one after another on one connection, by a child process of the served
    // user (this program, so the helper admits it). `pump` runs while it waits (a fake polkit on
    // this thread answers then). The child's pid is left in lastRequesterPid.
    std::vector<std::optional<AppTrashHelperReply>> askAsServedUser(const std::vector<AppTrashHelperRequest>& requests,
                                                                    const std::function<void()>& pump = {})
    {
        std::vector<Step> steps;
        for (const AppTrashHelperRequest& request : requests)
            steps.push_back({0, request});
        return runAsServedUser(steps, pump);
    }

    // The steps taken in turn by a child process of the served user; a reply (none when the
    // helper closed the connection or said nothing) for each request.
    std::vector<std::optional<AppTrashHelperReply>> runAsServedUser(const std::vector<Step>& steps, const std::function<void()>& pump = {},
                                                                    std::optional<uid_t> as = std::nullopt)
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (const Step& step : steps) {
            if (!step.raw.empty())
                frames.push_back(step.raw);
            else
                frames.push_back(step.request ? encodeAppTrashHelperRequest(*step.request).value_or(std::vector<std::uint8_t>{}) : std::vector<std::uint8_t>{});
        }
        int passed[2] = {-1, -1};
        if (::pipe2(passed, O_CLOEXEC) != 0)
            return {};
        std::vector<std::uint8_t> buffer(AppTrashHelperConstants::kMaxMessageBytes + 1);
        const struct sockaddr_un address = socketAddress();
        int results[2];
        if (::pipe(results) != 0)
            return {};
        const bool root = ::geteuid() == 0;
        const uid_t uid = as.value_or(servedUid);
        const gid_t gid = as ? static_cast<gid_t>(*as) : servedGid;
        const pid_t child = ::fork();
        if (child == 0) {
            // Only system calls from here on: this is a fork of a program with threads.
            ::close(results[0]);
            if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
                ::_exit(3);
            // Changing user made the process undumpable, its /proc entry root's: as a program
            // the user started would be, it is the user's again.
            if (root && ::prctl(PR_SET_DUMPABLE, 1) != 0)
                ::_exit(3);
            int connections[maximumConnections] = {-1, -1, -1, -1};
            for (std::size_t index = 0; index < steps.size(); ++index) {
                int& fd = connections[steps[index].connection % maximumConnections];
                if (!steps[index].sends()) {
                    ::close(fd);
                    fd = -1;
                    continue;
                }
                if (fd < 0) {
                    fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
                    if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) != 0)
                        ::_exit(4);
                }
                const auto& frame = frames[index];
                std::uint32_t length = 0;
                auto end = static_cast<std::uint8_t>(StepEnd::silent);
                if (sendRecordPassing(fd, frame, steps[index].passDescriptor ? passed[1] : -1) == static_cast<ssize_t>(frame.size())) {
                    struct pollfd readable{fd, POLLIN, 0};
                    if (::poll(&readable, 1, patienceMs) == 1) {
                        const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), 0);
                        length = size > 0 ? static_cast<std::uint32_t>(size) : 0;
                        end = static_cast<std::uint8_t>(size > 0 ? StepEnd::replied : StepEnd::closed);
                    }
                }
                if (end == static_cast<std::uint8_t>(StepEnd::closed)) {
                    ::close(fd);
                    fd = -1;
                }
                if (::write(results[1], &length, sizeof(length)) != sizeof(length) || ::write(results[1], &end, 1) != 1
                    || (length && ::write(results[1], buffer.data(), length) != length))
                    ::_exit(5);
            }
            ::_exit(0);
        }
        ::close(results[1]);
        ::close(passed[1]);
        lastRequesterPid = child;
        std::vector<std::uint8_t> received;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (pump)
                pump();
            struct pollfd readable{results[0], POLLIN, 0};
            if (::poll(&readable, 1, 10) == 1) {
                std::uint8_t chunk[8192];
                const ssize_t size = ::read(results[0], chunk, sizeof(chunk));
                if (size <= 0)
                    break;
                received.insert(received.end(), chunk, chunk + size);
            }
            if (waited.elapsed() > 2 * patienceMs)
                break;
        }
        ::close(results[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        lastRequesterStatus = status;
        // Whether the helper kept a passed descriptor: the pipe's write end would still be open.
        passedDescriptorClosed = true;
        struct pollfd hungUp{passed[0], POLLIN, 0};
        if (::poll(&hungUp, 1, patienceMs) != 1 || (hungUp.revents & POLLHUP) == 0)
            passedDescriptorClosed = false;
        ::close(passed[0]);
        std::vector<std::optional<AppTrashHelperReply>> replies;
        lastStepEnds.clear();
        std::size_t at = 0;
        while (at + sizeof(std::uint32_t) + 1 <= received.size()) {
            std::uint32_t length = 0;
            std::memcpy(&length, received.data() + at, sizeof(length));
            at += sizeof(length);
            lastStepEnds.push_back(static_cast<StepEnd>(received[at]));
            at += 1;
            if (length == 0 || at + length > received.size()) {
                replies.emplace_back(std::nullopt);
                continue;
            }
            auto decoded = decodeAppTrashHelperReply(std::span<const std::uint8_t>(received.data() + at, length));
            replies.emplace_back(decoded ? std::optional<AppTrashHelperReply>(*decoded) : std::nullopt);
            at += length;
        }
        return replies;
    }

    // As root, set before start: in the helper's namespace /opt is this harness's base folder
    // (root's), and the requesters' homes are reached through it, so an item below /opt lies on
    // the mount of their Trash. `home` and `otherHome` are then those paths; optHost() maps them.
    bool optIsBase = false;
    std::filesystem::path optHost(const std::string& path) const
    {
        return path.starts_with("/opt/") ? base / path.substr(5) : std::filesystem::path(path);
    }
    // As root: the folder of desktop entries of /usr/local/share/applications in the helper's namespace.
    std::filesystem::path localApplications() const
    {
        return "/proc/" + std::to_string(processId()) + "/root/usr/local/share/applications";
    }

    // As root: the helper's state folder (systemd's StateDirectory=), kept across its starts.
    std::filesystem::path stateFolder() const { return base / "state"; }
    // As root: what the helper is started through (a program that ends by running the one it is
    // given last, as `setpriv ... --` does), and its umask; set before start.
    std::vector<std::string> launcher;
    std::optional<mode_t> helperUmask;
    // As root: more of the helper's environment, set before start.
    std::vector<std::pair<std::string, std::string>> extraEnvironment;

    // The helper's idle time-out: by default longer than any test waits.
    int idleTimeoutMs = 3 * patienceMs;
    // Run as a user, the requests a second it serves one uid (0: its own limit).
    long long requestsPerSecond = 0;
    // The helper's process id while it runs.
    qint64 processId() const { return m_process.processId(); }
    uid_t servedUid = 0;
    gid_t servedGid = 0;
    std::string home; // the served user's home, as the helper sees it
    std::string otherHome; // as root, the other requester's
    std::filesystem::path base;
    std::filesystem::path rootFolder;
    std::string socketPath;
    pid_t lastRequesterPid = 0;
    // How the last requester ended (waitpid's status): 3 it could not become the user, 4 it could
    // not connect, 5 it could not hand back what it received.
    int lastRequesterStatus = 0;
    std::string requesterEnd() const
    {
        if (WIFEXITED(lastRequesterStatus))
            return "the requester exited with " + std::to_string(WEXITSTATUS(lastRequesterStatus));
        return "the requester ended by signal " + std::to_string(WTERMSIG(lastRequesterStatus));
    }
    // After a run: every descriptor the steps passed was closed by the time it ended.
    bool passedDescriptorClosed = false;

private:
    // As root: the helper as systemd starts it, in a mount namespace made in its child process
    // before it runs (only system calls there). polkit's bus is the one given, or none.
    bool startAsRoot(const std::string& client, const std::string& busAddress)
    {
        // A socket left by an earlier start of this harness's helper.
        ::unlink(socketPath.c_str());
        m_activationSocket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        struct sockaddr_un address = socketAddress();
        if (::bind(m_activationSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_activationSocket, 64) != 0)
            return false;
        ::chmod(socketPath.c_str(), 0666);
        const int passed = m_activationSocket;
        const std::string one = (base / "one").string();
        const std::string passwd = (base / "passwd").string();
        const std::string group = (base / "group").string();
        const bool optIsBase = this->optIsBase;
        const std::string baseFolder = base.string();
        if (optIsBase) {
            home = "/opt/home/requester";
            otherHome = "/opt/home/other";
            std::ifstream in("/etc/passwd");
            std::ofstream out(passwd);
            out << in.rdbuf() << "quaymark-requester:x:60001:60001::" << home << ":/usr/sbin/nologin\n"
                << "quaymark-other:x:60002:60002::" << otherHome << ":/usr/sbin/nologin\n";
        }
        m_process.setChildProcessModifier([passed, one, passwd, group, client, optIsBase, baseFolder] {
            const auto bind = [](const std::string& from, const char* onto) { return ::mount(from.c_str(), onto, nullptr, MS_BIND, nullptr) == 0; };
            if (::dup2(passed, 3) < 0)
                ::_exit(120);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(121);
            if (!bind(one, "/proc/sys/fs/protected_symlinks") || !bind(passwd, "/etc/passwd") || !bind(group, "/etc/group"))
                ::_exit(122);
            if (::mount("quaymark-test", "/usr/local/bin", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64k") != 0)
                ::_exit(123);
            const int program = ::open("/usr/local/bin/Quaymark", O_CREAT | O_WRONLY | O_CLOEXEC, 0755);
            if (program < 0 || ::close(program) != 0 || !bind(client, "/usr/local/bin/Quaymark"))
                ::_exit(124);
            // The system's applications are the test's: none of the machine's own.
            for (const char* applications : {"/usr/share/applications", "/usr/local/share"}) {
                if (::access(applications, F_OK) == 0
                    && ::mount("quaymark-test", applications, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64k") != 0)
                    ::_exit(125);
            }
            if (::access("/usr/local/share", F_OK) == 0 && ::mkdir("/usr/local/share/applications", 0755) != 0)
                ::_exit(126);
            if (optIsBase && !bind(baseFolder, "/opt"))
                ::_exit(127);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // As systemd's StateDirectory= passes it: a folder that outlives each start.
        environment.insert(QStringLiteral("STATE_DIRECTORY"), QString::fromStdString(stateFolder().string()));
        for (const auto& [name, value] : extraEnvironment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QString::fromStdString(busAddress.empty() ? "unix:path=" + (base / "no-bus").string() : busAddress));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QStringLiteral("/bin/sh"));
        // The launcher, when set, runs in the same process (it execs the helper) and so keeps LISTEN_PID true.
        const QString umask = helperUmask ? QStringLiteral("umask %1; ").arg(*helperUmask, 4, 8, QLatin1Char('0')) : QString();
        QStringList arguments{QStringLiteral("-c"), umask + QStringLiteral("LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"")};
        for (const std::string& word : launcher)
            arguments << QString::fromStdString(word);
        arguments << QString::fromLatin1(QUAYMARK_TRASH_HELPER_PROGRAM);
        m_process.setArguments(arguments);
        // A later start of the same harness adds to the journal of the one before.
        m_process.setStandardErrorFile(QString::fromStdString((base / "journal.log").string()), QIODevice::Append);
        m_process.start();
        return m_process.waitForStarted(patienceMs);
    }

    struct sockaddr_un socketAddress() const
    {
        struct sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), std::min(socketPath.size(), sizeof(address.sun_path) - 1));
        return address;
    }

    QTemporaryDir m_base;
    QProcess m_process;
    int m_activationSocket = -1;
    bool m_ready = false;
    bool m_asRoot = false;
};

} // namespace quaymark::testing
