#pragma once

#include "AppTrashClientSignaturePolicy.hpp"
#include "AppTrashHelperFileDescriptor.hpp"

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark::helper {

// The one program whose processes the helper serves: the device and inode of its file, and the
// helper's own identifier and installation certificate its peers are compared with.
struct HelperAdmittedProgram {
    dev_t device = 0;
    ino_t inode = 0;
    bool requireRootOwned = false;
    std::string helperIdentifier;
    std::vector<AppTrashHelperCertificate> helperCertificates;

    // The file at the path. Served as root, it and every folder above it must belong to root and
    // be writable by no one else, so only root can change what runs there. The helper's own side
    // is read from the running program (/proc/self/exe).
    static std::expected<HelperAdmittedProgram, std::string> at(const std::string& path, bool requireRootOwned);
};

// What the helper knows of a peer's program, read through its process folder: the identifier is
// the main program's only for the admitted file (same device and inode; served as root, root's
// alone), the certificate that of the installation the file belongs to.
struct HelperPeerSignature {
    std::string identifier;
    std::vector<AppTrashHelperCertificate> certificates;
};

// The signature of a program file as the facts about it give it.
HelperPeerSignature peerSignature(const HelperAdmittedProgram& program, dev_t device, ino_t inode, uid_t owner, mode_t mode,
                                  std::string_view executablePath);

// The groups a process holds, as the kernel holds them (its status's "Gid:" and "Groups:").
struct HelperProcessGroups {
    bool known = false;
    gid_t fsgid = 0;
    std::vector<gid_t> groups;
};

// The process at the other end of a connection, as the kernel recorded it when it connected.
struct HelperPeer {
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t pid = 0;
    // The process's start time in clock ticks since boot (field 22 of its stat), which with the
    // pid names the process for polkit.
    std::uint64_t startTime = 0;
    // Keeps the process's pid from being taken by another while the peer is served.
    std::shared_ptr<AppTrashHelperFileDescriptor> pidfd;
    // The inode of the peer's end of the connection (0: not known), and the descriptor number
    // it was last found at in the peer, where it is looked for first.
    ino_t connectionInode = 0;
    std::shared_ptr<int> connectionFdHint = std::make_shared<int>(-1);
    // Served as root: the executable mappings last found to be root's alone.
    std::shared_ptr<std::string> checkedCode = std::make_shared<std::string>();
    // Its groups as its last check read them: a request acts with these, not the user database's.
    std::shared_ptr<HelperProcessGroups> groups = std::make_shared<HelperProcessGroups>();
};

enum class HelperAdmissionRefusal {
    noCredentials, // SO_PEERCRED failed
    noProcessHandle, // the kernel gives no SO_PEERPIDFD (older than 6.5): never a bare pid
    processGone, // the peer ended before it was checked
    processUnreadable, // its /proc entry or executable cannot be read
    otherProgram, // it runs another executable
    otherInstallation, // its signature is not the helper's (AppTrashClientSignaturePolicy)
    traced, // another process traces it, and so could run code of its own in it
    otherUser, // it runs as another uid than the one that connected
    loaderVariables, // its environment asks the loader to bring in code (LD_PRELOAD, LD_AUDIT, LD_LIBRARY_PATH)
    foreignCode, // served as root: it runs code from a file that is not root's alone
    noSender, // the record does not say which process sent it (no SCM_PIDFD)
    otherSender, // the record was sent by another process than the admitted one
    connectionInherited, // the peer does not hold the connection close-on-exec: it came through an exec
    otherNamespace, // it runs in another user or pid namespace than the helper's, where it may name any pid as its own
};

std::string_view toText(HelperAdmissionRefusal refusal);

// Field 22 (the start time) of a /proc/<pid>/stat text; none when the text is not of that form.
std::optional<std::uint64_t> procStatStartTime(std::string_view text);

// The "TracerPid:" of a /proc/<pid>/status text (0: none traces it); none when it has no such
// line of digits.
std::optional<std::uint64_t> procStatusTracerPid(std::string_view text);

// The "Uid:" line of a /proc/<pid>/status text: real, effective, saved and file-system uid; none
// when it has no such line of four numbers.
std::optional<std::array<std::uint64_t, 4>> procStatusUids(std::string_view text);
// The "Gid:" line the same way: real, effective, saved and file-system gid.
std::optional<std::array<std::uint64_t, 4>> procStatusGids(std::string_view text);
// The "Groups:" line: the supplementary groups (none listed: an empty list); none when it has no
// such line of numbers, or more than the kernel allows (65536).
std::optional<std::vector<gid_t>> procStatusGroups(std::string_view text);

// The loader variable an environment block (/proc/<pid>/environ: entries ending in NUL) sets,
// read in pieces of any size; empty while it names none.
class HelperEnvironmentScanner {
public:
    void feed(std::string_view bytes);
    [[nodiscard]] const std::string& loaderVariable() const { return m_found; }

private:
    void entryEnded();
    std::string m_start; // the first bytes of the current entry, enough to know its name
    std::string m_found;
};

// The executable mappings of a /proc/<pid>/maps text that name a file: their address ranges as
// /proc/<pid>/map_files names them ("7f00-7f80"). Anonymous and kernel mappings are not listed.
std::vector<std::string> procMapsExecutableFiles(std::string_view text);

// The executable mappings of a maps text that name a file, each as its range, permissions,
// offset, device and inode, one a line: the same text names the same mapped files.
std::string procMapsExecutableIdentities(std::string_view text);

// The same list as procMapsExecutableIdentities gives of the maps text, asked of the kernel one
// executable file mapping at a time (the PROCMAP_QUERY request on the open maps file, Linux 6.11),
// without the kernel writing out every mapping's path; none when the kernel does not answer it.
std::optional<std::string> queriedExecutableIdentities(int mapsFile);

// Who is connected on the socket: its uid from SO_PEERCRED, its process from SO_PEERPIDFD; its
// /proc folder is opened, the pidfd shown to still name a live process (so that folder is the
// peer's and no later process's), then its executable compared with the admitted program and
// its signature put to the client signature policy; a traced peer is refused.
// The same checks of the process are made on the peer itself: it is alive (its pidfd says so
// after its /proc folder was opened), runs the admitted program's file as the uid it connected
// with, is traced by no one, sets no loader variable, and, served as root, has no code mapped
// from a file that anyone but root could have written.
std::expected<HelperPeer, HelperAdmissionRefusal> admitPeer(int connection, const HelperAdmittedProgram& program,
                                                            const std::string& procRoot = "/proc");

// The inode of the other end of a connected unix socket, from the kernel's socket diagnostics.
std::optional<ino_t> peerSocketInode(int connection);

// The process id a pidfd names (its fdinfo "Pid:"); none when it ended or cannot be read.
std::optional<pid_t> pidOfPidfd(int pidfd);

// Whether the process a pidfd names runs in the helper's own user and pid namespaces (its
// /proc/<pid>/ns/user and ns/pid are the helper's, read while the pidfd shows it alive); none when
// it ended or cannot be read.
std::optional<bool> runsInOwnNamespaces(int pidfd);

// Whether a record whose sender the kernel named by `senderPidfd` (SCM_PIDFD) may be served: it
// was sent by the admitted peer itself, which still passes every check of admitPeer and holds
// its end of the connection close-on-exec (a connection kept open across an exec carried
// records the program before it may have written).
std::expected<void, HelperAdmissionRefusal> checkRecordSender(const HelperPeer& peer, int senderPidfd, const HelperAdmittedProgram& program,
                                                              const std::string& procRoot = "/proc");

// Whether the admitted peer is still the process it was (pidfd alive, same start time) and still
// passes every check of admitPeer; asked before each of its requests.
std::expected<void, HelperAdmissionRefusal> recheckPeer(const HelperPeer& peer, const HelperAdmittedProgram& program,
                                                        const std::string& procRoot = "/proc");

} // namespace quaymark::helper
