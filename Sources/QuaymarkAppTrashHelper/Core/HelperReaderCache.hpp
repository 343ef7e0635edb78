#pragma once

#include "DpkgFileListIndex.hpp"
#include "InstalledApplicationReader.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quaymark::helper {

// The readers' results kept across the helper's starts, in its state folder: the package
// manager's file lists while its database (var/lib/dpkg/info and status) has not changed, the
// system's applications while their entry folders (and the entries in them) have not and each
// program's links still lead where they led when it was read. Each is one
// file of the helper's alone, written whole; a start reads it instead of asking again when the
// change times it was kept under are still the same. Without a state folder nothing is kept.
class HelperReaderCache {
public:
    using PackageFiles = std::shared_ptr<const DpkgFileListIndex>;
    using Applications = std::shared_ptr<const AppTrashHelperInstalledApplications>;
    // How a result was had, for the journal.
    enum class Source { read, kept };

    // `stateFolderFd` (-1: keep nothing) and `rootFd` are borrowed, open while the cache lives.
    HelperReaderCache(int stateFolderFd, int rootFd) : m_state(stateFolderFd), m_root(rootFd) {}

    PackageFiles packageFiles(const std::function<PackageFiles()>& read, Source* source = nullptr) const;
    Applications applications(const std::function<Applications()>& read, Source* source = nullptr) const;

    // What stands for the state of the files each result depends on: their device, inode, size
    // and change times, or their absence.
    [[nodiscard]] std::string packageFilesKey() const;
    [[nodiscard]] std::string applicationsKey() const;

    // The kept files' bytes and back (none: not a whole file of this kind).
    [[nodiscard]] static std::string encodePackageFiles(std::string_view key, const DpkgFileListIndex& index);
    [[nodiscard]] static std::optional<DpkgFileListIndex> decodePackageFiles(std::string_view bytes, std::string_view key);
    [[nodiscard]] static std::string encodeApplications(std::string_view key, const AppTrashHelperInstalledApplications& applications);
    [[nodiscard]] static std::optional<AppTrashHelperInstalledApplications> decodeApplications(std::string_view bytes, std::string_view key);

    static constexpr std::size_t maximumFileBytes = std::size_t{1} << 30;

    [[nodiscard]] bool keeps() const { return m_state >= 0; }
    [[nodiscard]] int stateFolder() const { return m_state; }

private:
    [[nodiscard]] std::optional<std::string> readKept(const char* name) const;
    void keep(const char* name, const std::string& bytes) const;

    int m_state;
    int m_root;
};

} // namespace quaymark::helper
