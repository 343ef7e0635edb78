#include "HelperReaderCache.hpp"

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperRecordFields.hpp"
#include "AppTrashHelperService.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quaymark::helper {

namespace {

constexpr const char* packageFilesName = "package-files.kept";
constexpr const char* applicationsName = "applications.kept";
constexpr std::string_view packageFilesHeader = "quaymark kept package files 1\n";
constexpr std::string_view applicationsHeader = "quaymark kept applications 1\n";
// Entries looked at for the applications' key; past this the key says so and is never kept.
constexpr std::size_t maximumKeyEntries = 20'000;

int openBeneath(int folder, const char* relative, std::uint64_t flags)
{
    struct open_how how{};
    how.flags = flags | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, relative, &how, sizeof how);
    return fd >= 0 ? static_cast<int>(fd) : -1;
}

void appendStatus(std::string& key, std::string_view name, const struct stat* status)
{
    key += name;
    if (status == nullptr) {
        key += " none\n";
        return;
    }
    key += ' ' + std::to_string(status->st_dev) + ' ' + std::to_string(status->st_ino) + ' ' + std::to_string(status->st_mode) + ' '
        + std::to_string(status->st_uid) + ' ' + std::to_string(status->st_size) + ' ' + std::to_string(status->st_mtim.tv_sec) + '.'
        + std::to_string(status->st_mtim.tv_nsec) + ' ' + std::to_string(status->st_ctim.tv_sec) + '.'
        + std::to_string(status->st_ctim.tv_nsec) + '\n';
}

// The status of a path beneath the root, reached without a link; none when it is not there.
std::optional<struct stat> statusBeneath(int root, const char* relative)
{
    const AppTrashHelperFileDescriptor fd(openBeneath(root, relative, O_PATH | O_NOFOLLOW));
    struct stat status{};
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0)
        return std::nullopt;
    return status;
}

// The header and key a kept file begins with; the rest after them, or none.
std::optional<std::string_view> bodyAfter(std::string_view bytes, std::string_view header, std::string_view key)
{
    if (!bytes.starts_with(header))
        return std::nullopt;
    bytes.remove_prefix(header.size());
    const auto keptKey = appTrashHelperTakeField(bytes);
    if (!keptKey || *keptKey != key)
        return std::nullopt;
    return bytes;
}

} // namespace

std::string HelperReaderCache::packageFilesKey() const
{
    std::string key;
    for (const char* path : {"var/lib/dpkg/info", "var/lib/dpkg/status", "var/lib/dpkg/updates"}) {
        const auto status = statusBeneath(m_root, path);
        appendStatus(key, path, status ? &*status : nullptr);
    }
    return key;
}

std::string HelperReaderCache::applicationsKey() const
{
    std::string key;
    for (const char* path : {"usr/share/applications", "usr/local/share/applications"}) {
        const auto status = statusBeneath(m_root, path);
        appendStatus(key, path, status ? &*status : nullptr);
        if (!status)
            continue;
        // An entry changed in place changes no folder time: each entry's own times count too.
        const int listed = openBeneath(m_root, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        DIR* folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (folder == nullptr) {
            if (listed >= 0)
                ::close(listed);
            key += "unlisted\n";
            continue;
        }
        std::vector<std::string> entries;
        while (const struct dirent* entry = ::readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (!name.ends_with(".desktop"))
                continue;
            if (entries.size() >= maximumKeyEntries) {
                entries.emplace_back("too many\n");
                break;
            }
            struct stat entryStatus{};
            std::string line;
            appendStatus(line, name, ::fstatat(::dirfd(folder), entry->d_name, &entryStatus, AT_SYMLINK_NOFOLLOW) == 0 ? &entryStatus : nullptr);
            entries.push_back(std::move(line));
        }
        ::closedir(folder);
        std::sort(entries.begin(), entries.end());
        for (const std::string& line : entries)
            key += line;
    }
    return key;
}

std::optional<std::string> HelperReaderCache::readKept(const char* name) const
{
    if (m_state < 0)
        return std::nullopt;
    const AppTrashHelperFileDescriptor file(::openat(m_state, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status{};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || static_cast<std::uint64_t>(status.st_size) > maximumFileBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t size = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return std::nullopt;
        filled += static_cast<std::size_t>(size);
    }
    return bytes;
}

void HelperReaderCache::keep(const char* name, const std::string& bytes) const
{
    if (m_state < 0 || bytes.size() > maximumFileBytes)
        return;
    const std::string pending = std::string(name) + ".pending";
    ::unlinkat(m_state, pending.c_str(), 0);
    const AppTrashHelperFileDescriptor file(::openat(m_state, pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen() || !writeAllTo(file.get(), bytes) || ::fsync(file.get()) != 0 || ::renameat(m_state, pending.c_str(), m_state, name) != 0)
        ::unlinkat(m_state, pending.c_str(), 0);
}

std::string HelperReaderCache::encodePackageFiles(std::string_view key, const DpkgFileListIndex& index)
{
    std::string out(packageFilesHeader);
    appTrashHelperAppendField(out, key);
    appTrashHelperAppendField(out, std::to_string(index.paths().size()));
    for (const std::string& path : index.paths())
        appTrashHelperAppendField(out, path);
    return out;
}

std::optional<DpkgFileListIndex> HelperReaderCache::decodePackageFiles(std::string_view bytes, std::string_view key)
{
    auto body = bodyAfter(bytes, packageFilesHeader, key);
    std::size_t count = 0;
    if (!body || !appTrashHelperTakeNumber(*body, count) || count > DpkgFileListIndex::maximumPaths)
        return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(std::min<std::size_t>(count, body->size() / 3 + 1));
    for (std::size_t index = 0; index < count; ++index) {
        const auto path = appTrashHelperTakeField(*body);
        if (!path)
            return std::nullopt;
        paths.emplace_back(*path);
    }
    if (!body->empty())
        return std::nullopt;
    return DpkgFileListIndex::fromSortedPaths(std::move(paths));
}

std::string HelperReaderCache::encodeApplications(std::string_view key, const AppTrashHelperInstalledApplications& applications)
{
    std::string out(applicationsHeader);
    appTrashHelperAppendField(out, key);
    appTrashHelperAppendField(out, std::to_string(applications.size()));
    for (const AppTrashHelperInstalledApplication& application : applications) {
        appTrashHelperAppendField(out, application.entry);
        appTrashHelperAppendField(out, application.program);
        appTrashHelperAppendField(out, application.realProgram);
    }
    return out;
}

std::optional<AppTrashHelperInstalledApplications> HelperReaderCache::decodeApplications(std::string_view bytes, std::string_view key)
{
    auto body = bodyAfter(bytes, applicationsHeader, key);
    std::size_t count = 0;
    if (!body || !appTrashHelperTakeNumber(*body, count) || count > InstalledApplicationReader::maximumEntries)
        return std::nullopt;
    AppTrashHelperInstalledApplications applications;
    for (std::size_t index = 0; index < count; ++index) {
        const auto entry = appTrashHelperTakeField(*body);
        const auto program = entry ? appTrashHelperTakeField(*body) : std::nullopt;
        const auto realProgram = program ? appTrashHelperTakeField(*body) : std::nullopt;
        if (!realProgram)
            return std::nullopt;
        applications.push_back({std::string(*entry), std::string(*program), std::string(*realProgram)});
    }
    if (!body->empty())
        return std::nullopt;
    return applications;
}

HelperReaderCache::PackageFiles HelperReaderCache::packageFiles(const std::function<PackageFiles()>& read, Source* source) const
{
    // The key is taken before reading: a change while it reads makes the next start read again.
    const std::string key = packageFilesKey();
    if (const auto bytes = readKept(packageFilesName)) {
        if (auto kept = decodePackageFiles(*bytes, key)) {
            if (source)
                *source = Source::kept;
            return std::make_shared<const DpkgFileListIndex>(std::move(*kept));
        }
    }
    if (source)
        *source = Source::read;
    PackageFiles index = read();
    // Only a whole answer is kept.
    if (index && index->isComplete() && key == packageFilesKey())
        keep(packageFilesName, encodePackageFiles(key, *index));
    return index;
}

HelperReaderCache::Applications HelperReaderCache::applications(const std::function<Applications()>& read, Source* source) const
{
    const std::string key = applicationsKey();
    if (const auto bytes = readKept(applicationsName)) {
        auto kept = decodeApplications(*bytes, key);
        // Each program is kept with the real path its links led to: a link repointed since (as
        // the alternatives system does, changing no entry) reads anew.
        if (kept && std::ranges::any_of(*kept, [this](const AppTrashHelperInstalledApplication& application) {
                return appTrashHelperRealPathThroughRootsLinks(m_root, application.program).value_or(std::string()) != application.realProgram;
            }))
            kept.reset();
        if (kept) {
            if (source)
                *source = Source::kept;
            return std::make_shared<const AppTrashHelperInstalledApplications>(std::move(*kept));
        }
    }
    if (source)
        *source = Source::read;
    Applications applications = read();
    if (applications && key == applicationsKey())
        keep(applicationsName, encodeApplications(key, *applications));
    return applications;
}

} // namespace quaymark::helper
