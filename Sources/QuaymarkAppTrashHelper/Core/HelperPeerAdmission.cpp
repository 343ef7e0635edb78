#include "HelperPeerAdmission.hpp"

#include "AppTrashHelperConstants.hpp"
#include "HelperInstallationIdentity.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace quaymark::helper {

namespace {

bool isRootOnly(const struct stat& info)
{
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::uint64_t> startTimeOf(int procFolder)
{
    AppTrashHelperFileDescriptor file(::openat(procFolder, "stat", O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.isOpen())
        return std::nullopt;
    std::array<char, 1024> buffer{};
    const ssize_t size = ::read(file.get(), buffer.data(), buffer.size());
    if (size <= 0)
        return std::nullopt;
    return procStatStartTime(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
}

// Whether the process of the folder is traced; none when its status cannot be read.
std::optional<bool> isTraced(int procFolder)
{
    AppTrashHelperFileDescriptor file(::openat(procFolder, "status", O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.isOpen())
        return std::nullopt;
    // A status text is some 1.5 KB; the tracer's line stands in its first part.
    std::array<char, 8192> buffer{};
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t size = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        filled += static_cast<std::size_t>(size);
    }
    const auto tracer = procStatusTracerPid(std::string_view(buffer.data(), filled));
    if (!tracer)
        return std::nullopt;
    return *tracer != 0;
}

// The target of a /proc "exe" link; none when it cannot be read or is longer than a path may be.
std::optional<std::string> executablePathAt(int folder, const char* name)
{
    std::array<char, 4096> buffer{};
    const ssize_t size = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size())
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}

} // namespace

std::expected<HelperAdmittedProgram, std::string> HelperAdmittedProgram::at(const std::string& path, bool requireRootOwned)
{
    if (path.empty() || path.front() != '/')
        return std::unexpected("the admitted program needs an absolute path: " + path);
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::unexpected("the admitted program is not a file: " + path);
    if (requireRootOwned) {
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !isRootOnly(info))
            return std::unexpected("the admitted program must be a file of root's that no one else can write: " + path);
        std::string folder = path;
        while (folder != "/") {
            const std::size_t slash = folder.rfind('/');
            folder.erase(slash == 0 ? 1 : slash);
            struct stat folderInfo{};
            if (::lstat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode) || !isRootOnly(folderInfo))
                return std::unexpected("every folder above the admitted program must be root's alone: " + folder);
        }
    }
    HelperAdmittedProgram program{info.st_dev, info.st_ino, requireRootOwned, {}, {}};
    struct stat own{};
    const auto ownPath = executablePathAt(AT_FDCWD, "/proc/self/exe");
    const auto ownCertificate = ownPath && ::stat("/proc/self/exe", &own) == 0
        ? HelperInstallationIdentity::certificate(own.st_uid, *ownPath) : std::nullopt;
    if (!ownCertificate)
        return std::unexpected(std::string("the helper's own installation cannot be read"));
    program.helperIdentifier = std::string(AppTrashHelperConstants::helperBundleIdentifier);
    program.helperCertificates.push_back(*ownCertificate);
    return program;
}

HelperPeerSignature peerSignature(const HelperAdmittedProgram& program, dev_t device, ino_t inode, uid_t owner, mode_t mode,
                                  std::string_view executablePath)
{
    HelperPeerSignature signature;
    struct stat facts{};
    facts.st_uid = owner;
    facts.st_mode = mode;
    if (device == program.device && inode == program.inode && (!program.requireRootOwned || isRootOnly(facts)))
        signature.identifier = std::string(AppTrashHelperConstants::appBundleIdentifier);
    if (auto certificate = HelperInstallationIdentity::certificate(owner, executablePath))
        signature.certificates.push_back(std::move(*certificate));
    return signature;
}

std::optional<std::uint64_t> procStatStartTime(std::string_view text)
{
    // The command name may hold spaces and parentheses; the fields resume after its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::size_t position = close + 1;
    for (int field = 3; field <= 22; ++field) {
        if (position >= text.size() || text[position] != ' ')
            return std::nullopt;
        ++position;
        std::size_t end = text.find_first_of(" \n", position);
        if (end == std::string_view::npos)
            end = text.size();
        if (field == 22) {
            const std::string_view value = text.substr(position, end - position);
            std::uint64_t result = 0;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), result);
            if (value.empty() || parsed.ec != std::errc() || parsed.ptr != value.data() + value.size())
                return std::nullopt;
            return result;
        }
        position = end;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> procStatusTracerPid(std::string_view text)
{
    constexpr std::string_view key = "TracerPid:";
    const bool first = text.starts_with(key);
    std::size_t at = first ? 0 : text.find("\nTracerPid:");
    if (at == std::string_view::npos)
        return std::nullopt;
    at += first ? key.size() : key.size() + 1;
    while (at < text.size() && (text[at] == '\t' || text[at] == ' '))
        ++at;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view value = text.substr(at, end - at);
    std::uint64_t result = 0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || parsed.ec != std::errc() || parsed.ptr != value.data() + value.size())
        return std::nullopt;
    return result;
}

std::string_view toText(HelperAdmissionRefusal refusal)
{
    switch (refusal) {
    case HelperAdmissionRefusal::noCredentials:
        return "no peer credentials";
    case HelperAdmissionRefusal::noProcessHandle:
        return "the kernel gives no process handle of the peer (SO_PEERPIDFD)";
    case HelperAdmissionRefusal::processGone:
        return "the peer ended before its check";
    case HelperAdmissionRefusal::processUnreadable:
        return "the peer's process cannot be read";
    case HelperAdmissionRefusal::otherProgram:
        return "the peer runs another program";
    case HelperAdmissionRefusal::otherInstallation:
        return "the peer's program is not of the helper's installation";
    case HelperAdmissionRefusal::traced:
        return "the peer is traced by another process";
    }
    return "refused";
}

std::expected<HelperPeer, HelperAdmissionRefusal> admitPeer(int connection, const HelperAdmittedProgram& program, const std::string& procRoot)
{
    struct ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials) || credentials.pid <= 0)
        return std::unexpected(HelperAdmissionRefusal::noCredentials);

    int rawPidfd = -1;
    length = sizeof(rawPidfd);
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERPIDFD, &rawPidfd, &length) != 0 || rawPidfd < 0)
        return std::unexpected(errno == ESRCH ? HelperAdmissionRefusal::processGone : HelperAdmissionRefusal::noProcessHandle);
    auto pidfd = std::make_shared<AppTrashHelperFileDescriptor>(rawPidfd);

    const std::string procPath = procRoot + "/" + std::to_string(credentials.pid);
    AppTrashHelperFileDescriptor procFolder(::open(procPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!procFolder.isOpen())
        return std::unexpected(errno == ENOENT ? HelperAdmissionRefusal::processGone : HelperAdmissionRefusal::processUnreadable);

    // The pidfd turns readable once its process has ended. Still unreadable after the folder was
    // opened, the folder is that process's: its pid cannot have passed to another meanwhile.
    struct pollfd alive{pidfd->get(), POLLIN, 0};
    if (::poll(&alive, 1, 0) != 0)
        return std::unexpected(HelperAdmissionRefusal::processGone);

    // Through the opened folder, a process that ends from now on reads as gone, never as another.
    struct stat executable{};
    if (::fstatat(procFolder.get(), "exe", &executable, 0) != 0)
        return std::unexpected(errno == ENOENT || errno == ESRCH ? HelperAdmissionRefusal::processGone : HelperAdmissionRefusal::processUnreadable);
    if (executable.st_dev != program.device || executable.st_ino != program.inode)
        return std::unexpected(HelperAdmissionRefusal::otherProgram);
    const std::optional<std::string> executablePath = executablePathAt(procFolder.get(), "exe");
    if (!executablePath)
        return std::unexpected(HelperAdmissionRefusal::processUnreadable);
    // The path read names the file checked: the peer did not run another program in between.
    struct stat again{};
    if (::fstatat(procFolder.get(), "exe", &again, 0) != 0 || again.st_dev != executable.st_dev || again.st_ino != executable.st_ino)
        return std::unexpected(HelperAdmissionRefusal::otherProgram);
    const HelperPeerSignature signature
        = peerSignature(program, executable.st_dev, executable.st_ino, executable.st_uid, executable.st_mode, *executablePath);
    if (signature.certificates.empty() || program.helperCertificates.empty())
        return std::unexpected(HelperAdmissionRefusal::otherInstallation);
    if (!AppTrashClientSignaturePolicy::isAllowed(signature.identifier, signature.certificates, program.helperIdentifier,
                                                  program.helperCertificates))
        return std::unexpected(HelperAdmissionRefusal::otherInstallation);

    const std::optional<bool> traced = isTraced(procFolder.get());
    if (!traced)
        return std::unexpected(HelperAdmissionRefusal::processGone);
    if (*traced)
        return std::unexpected(HelperAdmissionRefusal::traced);

    const std::optional<std::uint64_t> startTime = startTimeOf(procFolder.get());
    if (!startTime)
        return std::unexpected(HelperAdmissionRefusal::processGone);

    HelperPeer peer;
    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    peer.pid = credentials.pid;
    peer.startTime = *startTime;
    peer.pidfd = std::move(pidfd);
    return peer;
}

} // namespace quaymark::helper
