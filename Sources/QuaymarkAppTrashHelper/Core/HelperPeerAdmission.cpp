#include "HelperPeerAdmission.hpp"

#include "AppTrashHelperConstants.hpp"
#include "HelperInstallationIdentity.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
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

// Hands a /proc file's bytes to `take` piece by piece; false when it cannot be read or is longer
// than `limit` bytes.
template <typename Take>
bool readProcPieces(int procFolder, const char* name, std::uint64_t limit, Take&& take)
{
    AppTrashHelperFileDescriptor file(::openat(procFolder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.isOpen())
        return false;
    std::array<char, 16384> buffer{};
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t size = ::read(file.get(), buffer.data(), buffer.size());
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            return false;
        if (size == 0)
            return true;
        total += static_cast<std::uint64_t>(size);
        if (total > limit)
            return false;
        take(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
    }
}

// A /proc file read whole up to `limit` bytes; none when it cannot be read or is longer.
std::optional<std::string> readProcFile(int procFolder, const char* name, std::size_t limit)
{
    std::string text;
    if (!readProcPieces(procFolder, name, limit, [&text](std::string_view piece) { text.append(piece); }))
        return std::nullopt;
    return text;
}

// Whether the process a pidfd names still runs (a zombie does not): a pidfd reads ready once its
// process ended. No signal is sent, so no right to signal another uid's process is needed.
bool isAlive(int pidfd)
{
    struct pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 0;
}

// The environment's loader variable, read in pieces; none when it cannot be read.
std::optional<std::string> loaderVariableOf(int procFolder)
{
    HelperEnvironmentScanner scanner;
    // An environment is bounded by the kernel's argument space; this is well past it.
    constexpr std::uint64_t limit = 64ULL << 20;
    if (!readProcPieces(procFolder, "environ", limit, [&scanner](std::string_view piece) { scanner.feed(piece); }))
        return std::nullopt;
    scanner.feed(std::string_view("\0", 1));
    return scanner.loaderVariable();
}

// Served as root: every file mapped as code is root's alone. False when the maps cannot be read.
// `checked` holds the executable mappings (ranges, devices, inodes) last found root's alone: the
// same list again names the same files, which only root could have changed, and is not looked
// at again.
std::optional<bool> runsOnlyRootsCode(int procFolder, std::string* checked)
{
    if (checked && !checked->empty()) {
        const AppTrashHelperFileDescriptor mapsFile(::openat(procFolder, "maps", O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (const auto queried = mapsFile.isOpen() ? queriedExecutableIdentities(mapsFile.get()) : std::nullopt;
            queried && *queried == *checked)
            return true;
    }
    const auto maps = readProcFile(procFolder, "maps", 16u << 20);
    if (!maps)
        return std::nullopt;
    const std::string mapped = procMapsExecutableIdentities(*maps);
    if (checked && !checked->empty() && *checked == mapped)
        return true;
    for (const std::string& range : procMapsExecutableFiles(*maps)) {
        struct stat status{};
        const std::string name = "map_files/" + range;
        if (::fstatat(procFolder, name.c_str(), &status, 0) != 0)
            return errno == ENOENT ? std::optional<bool>() : std::optional<bool>(false);
        if (!S_ISREG(status.st_mode) || !isRootOnly(status))
            return false;
    }
    if (checked)
        *checked = mapped;
    return true;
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

namespace {

// The rest of the status line that starts with `key` ("Uid:"); none without one.
std::optional<std::string_view> statusLine(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    if (text.starts_with(key)) {
        at = key.size();
    } else {
        const std::string lineKey = "\n" + std::string(key);
        at = text.find(lineKey);
        if (at == std::string_view::npos)
            return std::nullopt;
        at += lineKey.size();
    }
    const std::size_t end = std::min(text.find('\n', at), text.size());
    return text.substr(at, end - at);
}

std::optional<std::array<std::uint64_t, 4>> fourIdsOf(std::string_view text, std::string_view key)
{
    const auto found = statusLine(text, key);
    if (!found)
        return std::nullopt;
    std::string_view line = *found;
    std::array<std::uint64_t, 4> uids{};
    for (std::uint64_t& uid : uids) {
        const std::size_t digits = line.find_first_not_of("\t ");
        if (digits == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(digits);
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), uid);
        if (parsed.ec != std::errc() || parsed.ptr == line.data())
            return std::nullopt;
        line.remove_prefix(static_cast<std::size_t>(parsed.ptr - line.data()));
    }
    if (line.find_first_not_of("\t ") != std::string_view::npos)
        return std::nullopt;
    return uids;
}

} // namespace

std::optional<std::array<std::uint64_t, 4>> procStatusUids(std::string_view text)
{
    return fourIdsOf(text, "Uid:");
}

std::optional<std::array<std::uint64_t, 4>> procStatusGids(std::string_view text)
{
    return fourIdsOf(text, "Gid:");
}

std::optional<std::vector<gid_t>> procStatusGroups(std::string_view text)
{
    const auto found = statusLine(text, "Groups:");
    if (!found)
        return std::nullopt;
    std::string_view line = *found;
    std::vector<gid_t> groups;
    for (;;) {
        const std::size_t digits = line.find_first_not_of("\t ");
        if (digits == std::string_view::npos)
            return groups;
        line.remove_prefix(digits);
        gid_t group = 0;
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), group);
        if (parsed.ec != std::errc() || parsed.ptr == line.data() || groups.size() >= 65536)
            return std::nullopt;
        line.remove_prefix(static_cast<std::size_t>(parsed.ptr - line.data()));
        if (!line.empty() && line.front() != ' ' && line.front() != '\t')
            return std::nullopt;
        groups.push_back(group);
    }
}

namespace {
constexpr std::array<std::string_view, 3> loaderVariableNames = {"LD_PRELOAD=", "LD_AUDIT=", "LD_LIBRARY_PATH="};
constexpr std::size_t longestLoaderVariable = 16;
} // namespace

void HelperEnvironmentScanner::entryEnded()
{
    for (const std::string_view name : loaderVariableNames) {
        if (m_found.empty() && std::string_view(m_start).starts_with(name))
            m_found = std::string(name.substr(0, name.size() - 1));
    }
    m_start.clear();
}

void HelperEnvironmentScanner::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        const std::string_view piece = bytes.substr(0, end);
        if (m_start.size() < longestLoaderVariable)
            m_start.append(piece.substr(0, longestLoaderVariable - m_start.size()));
        if (end == std::string_view::npos)
            return;
        entryEnded();
        bytes.remove_prefix(end + 1);
    }
}

std::vector<std::string> procMapsExecutableFiles(std::string_view text)
{
    std::vector<std::string> ranges;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // "start-end perms offset dev inode   path"
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        const char* cursor = line.data();
        const char* last = line.data() + line.size();
        auto parsed = std::from_chars(cursor, last, from, 16);
        if (parsed.ec != std::errc() || parsed.ptr == last || *parsed.ptr != '-')
            continue;
        parsed = std::from_chars(parsed.ptr + 1, last, to, 16);
        if (parsed.ec != std::errc() || last - parsed.ptr < 5 || parsed.ptr[0] != ' ' || parsed.ptr[3] != 'x')
            continue;
        const std::size_t path = line.find('/', static_cast<std::size_t>(parsed.ptr - line.data()));
        if (path == std::string_view::npos)
            continue;
        std::array<char, 40> name{};
        const int length = std::snprintf(name.data(), name.size(), "%llx-%llx", static_cast<unsigned long long>(from),
                                         static_cast<unsigned long long>(to));
        if (length > 0)
            ranges.emplace_back(name.data(), static_cast<std::size_t>(length));
    }
    return ranges;
}

std::string procMapsExecutableIdentities(std::string_view text)
{
    std::string identities;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // "start-end perms offset dev inode   path": the executable ones with a file.
        const std::size_t perms = line.find(' ');
        if (perms == std::string_view::npos || perms + 4 >= line.size() || line[perms + 3] != 'x' || line.find('/') == std::string_view::npos)
            continue;
        std::size_t fieldEnd = perms;
        for (int field = 0; field < 4 && fieldEnd != std::string_view::npos; ++field)
            fieldEnd = line.find(' ', fieldEnd + 1);
        identities.append(line.substr(0, perms));
        identities.append(line.substr(perms, fieldEnd == std::string_view::npos ? line.size() - perms : fieldEnd - perms));
        identities.push_back('\n');
    }
    return identities;
}

namespace {

// The kernel's PROCMAP_QUERY request and its answer (include/uapi/linux/fs.h), which this
// system's headers may predate.
struct ProcMapQuery {
    std::uint64_t size;
    std::uint64_t queryFlags;
    std::uint64_t queryAddress;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t flags;
    std::uint64_t pageSize;
    std::uint64_t offset;
    std::uint64_t inode;
    std::uint32_t deviceMajor;
    std::uint32_t deviceMinor;
    std::uint32_t nameSize;
    std::uint32_t buildIdSize;
    std::uint64_t nameAddress;
    std::uint64_t buildIdAddress;
};
static_assert(sizeof(ProcMapQuery) == 104);
constexpr unsigned long procMapQueryRequest = _IOWR('f', 17, ProcMapQuery);
constexpr std::uint64_t mappingReadable = 0x01, mappingWritable = 0x02, mappingExecutable = 0x04, mappingShared = 0x08;
constexpr std::uint64_t coveringOrNextMapping = 0x10, fileBackedMapping = 0x20;

} // namespace

std::optional<std::string> queriedExecutableIdentities(int mapsFile)
{
    std::string identities;
    std::uint64_t address = 0;
    // A process has at most some 65530 mappings (vm.max_map_count's default); more answers than
    // any could have are not believed.
    for (int answers = 0; answers < (1 << 20); ++answers) {
        ProcMapQuery query{};
        query.size = sizeof(query);
        query.queryFlags = coveringOrNextMapping | mappingExecutable | fileBackedMapping;
        query.queryAddress = address;
        if (::ioctl(mapsFile, procMapQueryRequest, &query) != 0)
            return errno == ENOENT ? std::optional<std::string>(identities) : std::nullopt;
        if (query.end <= query.start || query.start < address || (query.flags & mappingExecutable) == 0)
            return std::nullopt;
        // As the maps text writes them: "start-end perms offset major:minor inode".
        std::array<char, 160> line{};
        const int length = std::snprintf(line.data(), line.size(), "%08llx-%08llx %c%c%c%c %08llx %02x:%02x %llu\n",
                                         static_cast<unsigned long long>(query.start), static_cast<unsigned long long>(query.end),
                                         (query.flags & mappingReadable) ? 'r' : '-', (query.flags & mappingWritable) ? 'w' : '-', 'x',
                                         (query.flags & mappingShared) ? 's' : 'p', static_cast<unsigned long long>(query.offset),
                                         query.deviceMajor, query.deviceMinor, static_cast<unsigned long long>(query.inode));
        if (length <= 0 || static_cast<std::size_t>(length) >= line.size())
            return std::nullopt;
        identities.append(line.data(), static_cast<std::size_t>(length));
        address = query.end;
    }
    return std::nullopt;
}

std::string_view toText(HelperAdmissionRefusal refusal)
{
    switch (refusal) {
    case HelperAdmissionRefusal::noCredentials:
        return "no peer credentials";
    case HelperAdmissionRefusal::otherNamespace:
        return "the peer runs in another user or pid namespace than the helper's";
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
    case HelperAdmissionRefusal::otherUser:
        return "the peer runs as another user than the one that connected";
    case HelperAdmissionRefusal::loaderVariables:
        return "the peer's environment asks the loader for code of its own (LD_PRELOAD, LD_AUDIT or LD_LIBRARY_PATH)";
    case HelperAdmissionRefusal::foreignCode:
        return "the peer runs code from a file that is not root's alone";
    case HelperAdmissionRefusal::noSender:
        return "the record does not name its sender";
    case HelperAdmissionRefusal::otherSender:
        return "the record was sent by another process than the one admitted";
    case HelperAdmissionRefusal::connectionInherited:
        return "the peer holds the connection without close-on-exec, as one kept across an exec";
    }
    return "refused";
}

namespace {

// The checks of a connected process, through its /proc folder opened while its pidfd shows it
// alive; its start time.
std::expected<std::uint64_t, HelperAdmissionRefusal> checkProcessOnce(int pidfd, pid_t pid, uid_t uid, const HelperAdmittedProgram& program,
                                                                      const std::string& procRoot, std::string* checkedCode,
                                                                      HelperProcessGroups* groups)
{
    const std::string procPath = procRoot + "/" + std::to_string(pid);
    AppTrashHelperFileDescriptor procFolder(::open(procPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!procFolder.isOpen())
        return std::unexpected(errno == ENOENT ? HelperAdmissionRefusal::processGone : HelperAdmissionRefusal::processUnreadable);

    // The pidfd turns readable once its process has ended. Still unreadable after the folder was
    // opened, the folder is that process's: its pid cannot have passed to another meanwhile.
    if (!isAlive(pidfd))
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

    const auto status = readProcFile(procFolder.get(), "status", 1u << 20);
    const auto uids = status ? procStatusUids(*status) : std::nullopt;
    if (!uids)
        return std::unexpected(HelperAdmissionRefusal::processGone);
    for (const std::uint64_t id : *uids) {
        if (id != uid)
            return std::unexpected(HelperAdmissionRefusal::otherUser);
    }
    // The groups it holds now are the ones its requests act with.
    const auto gids = procStatusGids(*status);
    const auto supplementary = procStatusGroups(*status);
    if (!gids || !supplementary || (*gids)[3] > std::numeric_limits<gid_t>::max())
        return std::unexpected(HelperAdmissionRefusal::processGone);
    if (groups) {
        groups->known = true;
        groups->fsgid = static_cast<gid_t>((*gids)[3]);
        groups->groups = *supplementary;
    }

    const auto loader = loaderVariableOf(procFolder.get());
    if (!loader)
        return std::unexpected(HelperAdmissionRefusal::processUnreadable);
    if (!loader->empty())
        return std::unexpected(HelperAdmissionRefusal::loaderVariables);
    if (program.requireRootOwned) {
        const auto rootsCode = runsOnlyRootsCode(procFolder.get(), checkedCode);
        if (!rootsCode)
            return std::unexpected(HelperAdmissionRefusal::processGone);
        if (!*rootsCode)
            return std::unexpected(HelperAdmissionRefusal::foreignCode);
    }

    const std::optional<std::uint64_t> startTime = startTimeOf(procFolder.get());
    if (!startTime)
        return std::unexpected(HelperAdmissionRefusal::processGone);
    // Every file read above was the peer's: it had not ended by the time they were read.
    if (!isAlive(pidfd))
        return std::unexpected(HelperAdmissionRefusal::processGone);
    return *startTime;
}

// A process that maps a library or runs a program while it is read reads as gone for that moment
// (its mappings or files changed under the read). While its pidfd shows it alive it is read again
// after a wait that doubles from 1 ms (about a quarter of a second in all, as long as a program's
// loader may take on a busy machine): one that keeps changing is refused as gone.
std::expected<std::uint64_t, HelperAdmissionRefusal> checkProcess(int pidfd, pid_t pid, uid_t uid, const HelperAdmittedProgram& program,
                                                                  const std::string& procRoot, std::string* checkedCode,
                                                                  HelperProcessGroups* groups)
{
    // Where the peer is root of namespaces of its own, it names any pid of them as its own.
    const std::optional<bool> ownNamespaces = runsInOwnNamespaces(pidfd);
    if (!ownNamespaces)
        return std::unexpected(HelperAdmissionRefusal::processGone);
    if (!*ownNamespaces)
        return std::unexpected(HelperAdmissionRefusal::otherNamespace);
    constexpr int attempts = 9;
    for (int attempt = 1;; ++attempt) {
        auto result = checkProcessOnce(pidfd, pid, uid, program, procRoot, checkedCode, groups);
        if (result || result.error() != HelperAdmissionRefusal::processGone || attempt == attempts || !isAlive(pidfd))
            return result;
        // The pidfd turns readable when the process ends: no wait outlives it.
        struct pollfd ended{pidfd, POLLIN, 0};
        ::poll(&ended, 1, 1 << (attempt - 1));
    }
}

} // namespace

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

    HelperPeer peer;
    const auto startTime
        = checkProcess(pidfd->get(), credentials.pid, credentials.uid, program, procRoot, peer.checkedCode.get(), peer.groups.get());
    if (!startTime)
        return std::unexpected(startTime.error());

    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    peer.pid = credentials.pid;
    peer.startTime = *startTime;
    peer.pidfd = std::move(pidfd);
    peer.connectionInode = peerSocketInode(connection).value_or(0);
    return peer;
}

std::optional<ino_t> peerSocketInode(int connection)
{
    struct stat own{};
    if (::fstat(connection, &own) != 0 || !S_ISSOCK(own.st_mode))
        return std::nullopt;
    AppTrashHelperFileDescriptor diagnostics(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diagnostics.isOpen())
        return std::nullopt;
    struct {
        struct nlmsghdr header;
        struct unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof(query);
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_UNIX;
    query.request.udiag_states = ~0u;
    query.request.udiag_ino = static_cast<__u32>(own.st_ino);
    query.request.udiag_show = UDIAG_SHOW_PEER;
    query.request.udiag_cookie[0] = ~0u;
    query.request.udiag_cookie[1] = ~0u;
    struct sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diagnostics.get(), &query, sizeof(query), 0, reinterpret_cast<struct sockaddr*>(&kernel), sizeof(kernel))
        != static_cast<ssize_t>(sizeof(query)))
        return std::nullopt;
    alignas(struct nlmsghdr) std::array<char, 8192> answer{};
    struct pollfd readable{diagnostics.get(), POLLIN, 0};
    if (::poll(&readable, 1, 5000) != 1)
        return std::nullopt;
    const ssize_t size = ::recv(diagnostics.get(), answer.data(), answer.size(), 0);
    if (size <= 0)
        return std::nullopt;
    auto length = static_cast<unsigned>(size);
    for (auto* header = reinterpret_cast<struct nlmsghdr*>(answer.data()); NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(struct unix_diag_msg)))
            return std::nullopt;
        const auto* message = static_cast<const struct unix_diag_msg*>(NLMSG_DATA(header));
        if (message->udiag_ino != static_cast<__u32>(own.st_ino))
            continue;
        auto attributesLength = static_cast<unsigned>(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
        for (auto* attribute = reinterpret_cast<struct rtattr*>(const_cast<struct unix_diag_msg*>(message + 1)); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(__u32)) {
                __u32 peer = 0;
                std::memcpy(&peer, RTA_DATA(attribute), sizeof(peer));
                return peer == 0 ? std::nullopt : std::optional<ino_t>(peer);
            }
        }
    }
    return std::nullopt;
}

std::optional<pid_t> pidOfPidfd(int pidfd)
{
    const std::string name = "/proc/self/fdinfo/" + std::to_string(pidfd);
    AppTrashHelperFileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        return std::nullopt;
    std::array<char, 1024> buffer{};
    const ssize_t size = ::read(file.get(), buffer.data(), buffer.size() - 1);
    if (size <= 0)
        return std::nullopt;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(size));
    const std::size_t at = text.find("\nPid:");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t digits = at + 5;
    while (digits < text.size() && (text[digits] == '\t' || text[digits] == ' '))
        ++digits;
    long pid = 0;
    const auto parsed = std::from_chars(text.data() + digits, text.data() + text.size(), pid);
    if (parsed.ec != std::errc() || pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

std::optional<bool> runsInOwnNamespaces(int pidfd)
{
    const std::optional<pid_t> pid = pidOfPidfd(pidfd);
    if (!pid)
        return std::nullopt;
    const std::string folder = "/proc/" + std::to_string(*pid);
    const AppTrashHelperFileDescriptor process(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!process.isOpen() || !isAlive(pidfd))
        return std::nullopt;
    for (const char* name : {"ns/user", "ns/pid"}) {
        struct stat own{};
        struct stat peer{};
        if (::stat((std::string("/proc/self/") + name).c_str(), &own) != 0 || ::fstatat(process.get(), name, &peer, 0) != 0)
            return std::nullopt;
        if (own.st_dev != peer.st_dev || own.st_ino != peer.st_ino)
            return false;
    }
    // Read while it lived: the folder was the pidfd's process's.
    if (!isAlive(pidfd))
        return std::nullopt;
    return true;
}

namespace {

// The fd flags of descriptor `name` in a /proc/<pid> folder hold O_CLOEXEC; none when unreadable.
std::optional<bool> isCloseOnExec(int fdinfoFolder, const char* name)
{
    const auto text = readProcFile(fdinfoFolder, name, 64u << 10);
    if (!text)
        return std::nullopt;
    const std::size_t at = text->find("flags:");
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t digits = at + 6;
    while (digits < text->size() && ((*text)[digits] == '\t' || (*text)[digits] == ' '))
        ++digits;
    unsigned long flags = 0;
    const auto parsed = std::from_chars(text->data() + digits, text->data() + text->size(), flags, 8);
    if (parsed.ec != std::errc())
        return std::nullopt;
    return (flags & O_CLOEXEC) != 0;
}

// Whether the process of the /proc folder holds the socket `inode` at a descriptor marked
// close-on-exec. `hint` is where it was found last and where it is looked for first.
std::expected<void, HelperAdmissionRefusal> holdsConnection(int procFolder, ino_t inode, int& hint)
{
    AppTrashHelperFileDescriptor descriptors(::openat(procFolder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    AppTrashHelperFileDescriptor infos(::openat(procFolder, "fdinfo", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!descriptors.isOpen() || !infos.isOpen())
        return std::unexpected(HelperAdmissionRefusal::processUnreadable);
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    const auto names = [&](const char* name) { return executablePathAt(descriptors.get(), name) == wanted; };
    const auto judged = [&](const char* name) -> std::expected<void, HelperAdmissionRefusal> {
        const auto closeOnExec = isCloseOnExec(infos.get(), name);
        if (!closeOnExec)
            return std::unexpected(HelperAdmissionRefusal::processUnreadable);
        if (!*closeOnExec)
            return std::unexpected(HelperAdmissionRefusal::connectionInherited);
        return {};
    };
    if (hint >= 0) {
        const std::string name = std::to_string(hint);
        if (names(name.c_str()))
            return judged(name.c_str());
    }
    const int listingFd = ::dup(descriptors.get());
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        if (listingFd >= 0)
            ::close(listingFd);
        return std::unexpected(HelperAdmissionRefusal::processUnreadable);
    }
    std::expected<void, HelperAdmissionRefusal> result = std::unexpected(HelperAdmissionRefusal::connectionInherited);
    // A process holds at most as many descriptors as its limit; this bounds the walk all the same.
    std::size_t seen = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.' || ++seen > (1u << 20))
            continue;
        if (names(entry->d_name)) {
            result = judged(entry->d_name);
            int number = -1;
            std::from_chars(entry->d_name, entry->d_name + std::strlen(entry->d_name), number);
            hint = number;
            break;
        }
    }
    ::closedir(listing);
    return result;
}

} // namespace

std::expected<void, HelperAdmissionRefusal> checkRecordSender(const HelperPeer& peer, int senderPidfd, const HelperAdmittedProgram& program,
                                                              const std::string& procRoot)
{
    if (const auto still = recheckPeer(peer, program, procRoot); !still)
        return still;
    if (senderPidfd < 0)
        return std::unexpected(HelperAdmissionRefusal::noSender);
    // While the admitted peer's pidfd shows it alive, its pid names it and no other process.
    const std::optional<pid_t> sender = pidOfPidfd(senderPidfd);
    if (!sender || *sender != peer.pid || !isAlive(peer.pidfd->get()))
        return std::unexpected(HelperAdmissionRefusal::otherSender);
    if (const auto ownNamespaces = runsInOwnNamespaces(senderPidfd); !ownNamespaces || !*ownNamespaces)
        return std::unexpected(ownNamespaces ? HelperAdmissionRefusal::otherNamespace : HelperAdmissionRefusal::processGone);
    if (peer.connectionInode == 0)
        return std::unexpected(HelperAdmissionRefusal::processUnreadable);
    const std::string procPath = procRoot + "/" + std::to_string(peer.pid);
    AppTrashHelperFileDescriptor procFolder(::open(procPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!procFolder.isOpen() || !isAlive(peer.pidfd->get()))
        return std::unexpected(HelperAdmissionRefusal::processGone);
    int hint = peer.connectionFdHint ? *peer.connectionFdHint : -1;
    auto held = holdsConnection(procFolder.get(), peer.connectionInode, hint);
    if (peer.connectionFdHint)
        *peer.connectionFdHint = hint;
    if (held && !isAlive(peer.pidfd->get()))
        return std::unexpected(HelperAdmissionRefusal::processGone);
    return held;
}

std::expected<void, HelperAdmissionRefusal> recheckPeer(const HelperPeer& peer, const HelperAdmittedProgram& program, const std::string& procRoot)
{
    if (!peer.pidfd || !peer.pidfd->isOpen())
        return std::unexpected(HelperAdmissionRefusal::processGone);
    const auto startTime = checkProcess(peer.pidfd->get(), peer.pid, peer.uid, program, procRoot, peer.checkedCode.get(), peer.groups.get());
    if (!startTime)
        return std::unexpected(startTime.error());
    if (*startTime != peer.startTime)
        return std::unexpected(HelperAdmissionRefusal::processGone);
    return {};
}

} // namespace quaymark::helper
