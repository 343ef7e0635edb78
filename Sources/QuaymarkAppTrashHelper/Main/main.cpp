// Quaymark's root Trash helper. Under systemd it is started by its socket, runs as root and reads
// no arguments; run as any other user (tests) it takes the socket, the program it serves, the
// folder it works beneath, polkit's bus and the idle time-out as arguments. It ends once its last connection's
// requests are done.
#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperKernelProtections.hpp"
#include "AppTrashHelperThreadIdentity.hpp"
#include "DpkgFileListReader.hpp"
#include "HelperListener.hpp"
#include "HelperOptions.hpp"
#include "HelperPeerAdmission.hpp"
#include "HelperReaderCache.hpp"
#include "HelperRequestDispatcher.hpp"
#include "InstalledApplicationReader.hpp"
#include "PolkitAuthority.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

using namespace quaymark;
using namespace quaymark::helper;

int main(int argc, char** argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    static std::mutex journalLock;
    // Under systemd, standard error is the journal.
    const HelperJournal journal = [](const std::string& line) {
        std::lock_guard lock(journalLock);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };

    const bool asRoot = ::geteuid() == 0;
    // As root it serves the program of its own installation.
    std::string ownPath;
    {
        char buffer[4096];
        const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        if (size > 0 && static_cast<std::size_t>(size) < sizeof buffer)
            ownPath.assign(buffer, static_cast<std::size_t>(size));
    }
    const char* stateDirectory = std::getenv("STATE_DIRECTORY");
    const auto options = HelperOptions::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), asRoot, ownPath,
                                              stateDirectory ? std::string_view(stateDirectory) : std::string_view());
    if (!options) {
        journal(options.error());
        return 2;
    }
    if (asRoot) {
        if (const auto protections = checkKernelLinkProtections(); !protections) {
            journal("not starting: " + protections.error());
            return 1;
        }
    }
    const auto program = HelperAdmittedProgram::at(options->clientProgram, asRoot);
    if (!program) {
        journal("not starting: " + program.error());
        return 1;
    }
    AppTrashHelperFileDescriptor root(::open(options->rootFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen()) {
        journal("not starting: no folder " + options->rootFolder);
        return 1;
    }
    AppTrashHelperFileDescriptor listening;
    if (options->socketPath.empty()) {
        listening.reset(socketFromActivation());
        if (!listening.isOpen()) {
            journal("not starting: systemd passed no sequential-packet socket");
            return 1;
        }
    } else {
        auto own = listenAt(options->socketPath);
        if (!own) {
            journal("not starting: " + own.error());
            return 1;
        }
        listening = std::move(*own);
    }

    const PolkitAuthority polkit(options->busAddress);
    AppTrashHelperServiceSettings settings;
    settings.rootDirectoryFd = root.get();
    if (!options->stateFolder.empty()) {
        auto staged = AppTrashHelperStagedMoveJournal::open(options->stateFolder);
        if (!staged) {
            journal("not starting: " + staged.error());
            return 1;
        }
        settings.stagedMoves = std::move(*staged);
    }
    // A move not done this long after it began is given up (the administrator's answer not counted).
    settings.requestDeadline = std::chrono::milliseconds(15'000);
    // The tests' shorter one, and their stop at a step of the administrator's path: systemd
    // starts the helper with an environment of its own, which no requester sets.
    if (const char* deadline = std::getenv("QUAYMARK_TRASH_HELPER_TEST_REQUEST_DEADLINE_MS"); deadline && std::atoi(deadline) > 0)
        settings.requestDeadline = std::chrono::milliseconds(std::atoi(deadline));
    if (const char* stop = std::getenv("QUAYMARK_TRASH_HELPER_TEST_KILL_AT_STEP")) {
        const int step = std::atoi(stop);
        settings.administratorStep = [step](int reached) {
            if (reached == step)
                ::raise(SIGKILL);
        };
    }
    {
        // What a helper that ended too early left half done is settled before anyone is served.
        AppTrashHelperServiceSettings recovery = settings;
        recovery.journal = [&journal](std::string_view line) { journal(std::string(line)); };
        AppTrashHelperService::recoverStagedMoves(recovery);
    }
    const std::string packageRoot = options->rootFolder;
    // The readers' results outlive a start in the state folder while what they read is unchanged.
    const HelperReaderCache readers(settings.stagedMoves ? settings.stagedMoves->folder() : -1, root.get());
    const auto told = [&journal](const std::string& what, std::size_t count, HelperReaderCache::Source source) {
        journal(what + ": " + std::to_string(count) + (source == HelperReaderCache::Source::kept ? ", kept from an earlier start" : ", read anew"));
    };
    HelperRequestDispatcher dispatcher(
        std::move(settings),
        [&polkit](const HelperPeer& peer, const HelperRequestDispatcher::Question& question) {
            return polkit.isAuthorized(peer, std::string(AppTrashHelperConstants::polkitActionIdentifier),
                                       {{"path", question.path}, {"owner", question.owner}});
        },
        journal,
        [&readers, &told, packageRoot] {
            auto source = HelperReaderCache::Source::read;
            auto index = readers.packageFiles([packageRoot] { return DpkgFileListReader::read(packageRoot); }, &source);
            told("paths in the package manager's file lists", index ? index->size() : 0, source);
            return index;
        },
        [&readers, &told, rootFd = root.get()] {
            auto source = HelperReaderCache::Source::read;
            auto applications = readers.applications([rootFd] { return InstalledApplicationReader::read(rootFd); }, &source);
            told("the system's applications", applications ? applications->size() : 0, source);
            return applications;
        });
    if (readers.keeps())
        dispatcher.keepQuestionsIn(readers.stateFolder());
    HelperListenerLimits limits;
    limits.idleTimeout = options->idleTimeout;
    if (options->requestsPerSecond > 0) {
        limits.requestsPerSecondPerUid = options->requestsPerSecond;
        limits.requestBurstPerUid = static_cast<std::size_t>(std::min(options->requestsPerSecond, 1e6));
    }
    HelperListener listener(
        std::move(listening), [&program](int connection) { return admitPeer(connection, *program); },
        [&program](const HelperPeer& peer, int senderPidfd) { return checkRecordSender(peer, senderPidfd, *program); },
        [&dispatcher](std::span<const std::uint8_t> packet, const HelperConnectionView& connection) { return dispatcher(packet, connection); },
        journal, limits);
    const int ended = listener.run();
    // A move given up while its thread waits in the kernel (a file system that never answers)
    // keeps the process until the kernel lets that thread go; nothing is served meanwhile.
    if (const std::size_t left = appTrashHelperThreadsLeftBehind(); left > 0)
        journal("ended serving; " + std::to_string(left) + " given-up moves still wait for their file system");
    return ended;
}
