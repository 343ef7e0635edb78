// One move into the Trash through the root helper's real program run as root (as systemd starts
// it, in a mount namespace of its own), asked by a process of another uid: the round trip, and
// the helper's own CPU time per request (user and system, all its threads) as a counter. Needs
// root. The requests outrun a uid's burst, so the helper's rate limit makes most of them wait:
// the round trip's time is that limit's, the CPU counter the helper's cost.

#include "QuaymarkAppTrashHelperCore/HelperProgramHarness.hpp"

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace quaymark;
using quaymark::testing::HelperProgramHarness;

namespace {

// The CPU time of a process so far, in seconds (its stat's utime and stime).
double cpuSecondsOf(qint64 pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void HelperRootMove(benchmark::State& state)
{
    if (::geteuid() != 0) {
        state.SkipWithError("the helper runs as root only for root");
        return;
    }
    HelperProgramHarness helper(true);
    if (!helper.isReady() || !helper.start(HelperProgramHarness::ownExecutable())) {
        state.SkipWithError(("the helper did not start: " + helper.journal()).c_str());
        return;
    }
    // The requester: a process of another uid asking for each path it is sent.
    int paths[2];
    int results[2];
    if (::pipe2(paths, O_CLOEXEC) != 0 || ::pipe2(results, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipes");
        return;
    }
    const std::string socketPath = helper.socketPath;
    const pid_t requester = ::fork();
    if (requester == 0) {
        ::close(paths[1]);
        ::close(results[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid) != 0
            || ::setresuid(HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid) != 0
            || ::prctl(PR_SET_DUMPABLE, 1) != 0)
            ::_exit(1);
        const int fd = quaymark::testing::connectToHelperSocket(socketPath);
        char path[4096];
        std::uint64_t id = 0;
        for (;;) {
            const ssize_t size = ::read(paths[0], path, sizeof(path));
            if (size <= 0)
                ::_exit(0);
            const auto reply = HelperProgramHarness::ask(fd, {++id, AppTrashHelperOperation::trashItem, std::string(path, static_cast<std::size_t>(size))});
            const char answer = reply && reply->ok ? 'o' : 'f';
            if (::write(results[1], &answer, 1) != 1)
                ::_exit(2);
        }
    }
    ::close(paths[0]);
    ::close(results[1]);
    const std::string config = helper.home + "/.config";
    helper.makeFolder(config);
    [[maybe_unused]] const int owned = ::chown(config.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid);
    // The first request admits the connection and makes the Trash: not measured.
    const auto ask = [&](std::size_t number) {
        const std::string path = config + "/Item " + std::to_string(number);
        std::ofstream(path) << "data";
        [[maybe_unused]] const int changed = ::chown(path.c_str(), HelperProgramHarness::requesterUid, HelperProgramHarness::requesterUid);
        char answer = 0;
        return ::write(paths[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()) && ::read(results[0], &answer, 1) == 1 && answer == 'o';
    };
    if (!ask(0)) {
        state.SkipWithError(("the first move failed: " + helper.journal()).c_str());
    }
    const double before = cpuSecondsOf(helper.processId());
    std::size_t number = 1;
    for (auto _ : state) {
        if (!ask(number++)) {
            state.SkipWithError(("a move failed: " + helper.journal()).c_str());
            break;
        }
    }
    const double used = cpuSecondsOf(helper.processId()) - before;
    state.counters["helper_cpu_us_per_request"] = benchmark::Counter(used * 1e6 / static_cast<double>(std::max<std::size_t>(number - 1, 1)));
    ::close(paths[1]);
    ::close(results[0]);
    int status = 0;
    ::waitpid(requester, &status, 0);
    helper.waitForExit();
}

} // namespace

// Enough requests for the CPU clock's ticks (10 ms) to measure each within a few per cent.
BENCHMARK(HelperRootMove)->Unit(benchmark::kMillisecond)->Iterations(300);
