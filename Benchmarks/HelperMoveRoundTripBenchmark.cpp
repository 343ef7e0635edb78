// One move into the Trash through the root helper's real program and socket, from the request
// record sent to the reply read, beside a health check's round trip. Run by root, the benchmark
// serves as "nobody", as the helper's tests do.

#include "QuaymarkAppTrashHelperCore/HelperProgramHarness.hpp"

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quaymark;
using quaymark::testing::HelperProgramHarness;

namespace {

// The benchmark's process stands for the program, so it acts as the user the helper serves.
bool actAsServedUser()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0
        && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// Before the entry point makes its temporary folders: made by root, the served user could not
// remove them again at the end.
const bool actsAsServedUser = actAsServedUser();

// A private folder with a short path for the helper's socket, so that a deep temporary folder
// cannot take the socket's path past its 107 bytes. Removed with the socket in it.
class ShortSocketFolder {
public:
    ShortSocketFolder()
    {
        std::string pattern = std::string(P_tmpdir) + "/quaymark-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ShortSocketFolder()
    {
        if (m_path.empty())
            return;
        ::unlink(socketPath().c_str());
        ::rmdir(m_path.c_str());
    }
    ShortSocketFolder(const ShortSocketFolder&) = delete;
    ShortSocketFolder& operator=(const ShortSocketFolder&) = delete;

    bool isValid() const { return !m_path.empty(); }
    std::string socketPath() const { return m_path + "/helper.socket"; }

private:
    std::string m_path;
};

void HelperRoundTrip(benchmark::State& state, bool move)
{
    if (!actsAsServedUser) {
        state.SkipWithError("cannot act as the served user");
        return;
    }
    // Before the harness: the folder goes after the helper has stopped.
    ShortSocketFolder sockets;
    HelperProgramHarness helper;
    if (!sockets.isValid() || !helper.isReady()) {
        state.SkipWithError(("no temporary folder: " + std::string(std::strerror(errno))).c_str());
        return;
    }
    helper.socketPath = sockets.socketPath();
    // The round trip itself, not the helper's limit on a user's requests a second.
    helper.requestsPerSecond = 1'000'000;
    if (!helper.start(HelperProgramHarness::ownExecutable())) {
        state.SkipWithError(("the helper did not start: " + helper.journal()).c_str());
        return;
    }
    const int connection = helper.connect();
    if (connection < 0) {
        state.SkipWithError(("no connection: " + std::string(std::strerror(errno)) + " " + helper.journal()).c_str());
        return;
    }
    std::uint64_t id = 0;
    for (auto _ : state) {
        AppTrashHelperRequest request{++id, AppTrashHelperOperation::healthCheck, {}};
        if (move) {
            state.PauseTiming();
            request.operation = AppTrashHelperOperation::trashItem;
            request.path = helper.home + "/.config/Item " + std::to_string(id);
            helper.makeFile(request.path);
            state.ResumeTiming();
        }
        const auto reply = HelperProgramHarness::ask(connection, request);
        if (!reply || !reply->ok) {
            ::close(connection);
            helper.waitForExit();
            state.SkipWithError(("no successful reply: " + (reply ? reply->message : std::string()) + " " + helper.journal()).c_str());
            break;
        }
        if (!move && reply->protocolVersion != 1) {
            state.SkipWithError("the health reply is not version 1");
            break;
        }
        benchmark::DoNotOptimize(reply->trashedPath.data());
    }
    ::close(connection);
    helper.waitForExit();
}

void HelperMoveRoundTrip(benchmark::State& state)
{
    HelperRoundTrip(state, true);
}
void HelperHealthRoundTrip(benchmark::State& state)
{
    HelperRoundTrip(state, false);
}

} // namespace

BENCHMARK(HelperMoveRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(HelperHealthRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);
