#include "ProbeStartup.hpp"

#include "DelayedQueue.hpp"
#include "LineOutput.hpp"
#include "MprisMediaRemote.hpp"
#include "ProbeServer.hpp"
#include "ProbeTiming.hpp"
#include "RoutedMediaRemote.hpp"
#include "SessionFileMediaRemote.hpp"

#include <cstdlib>
#include <unistd.h>

namespace quaymark::probe {

std::unique_ptr<MediaRemote> openMediaRemote()
{
    std::unique_ptr<MediaRemote> file;
    if (const char* path = std::getenv(sessionsFileVariable); path && path[0] == '/')
        file = std::make_unique<SessionFileMediaRemote>(path);
    std::unique_ptr<MprisMediaRemote> bus = MprisMediaRemote::connect();
    if (!bus && !file)
        return nullptr;
    return std::make_unique<RoutedMediaRemote>(std::move(bus), std::move(file));
}

int serveStandardStreams()
{
    // Process-long: late completions and the change watch may use them until the process ends.
    static std::unique_ptr<MediaRemote> remote = openMediaRemote();
    if (!remote)
        return exitNoMediaService;
    static SystemProbeTiming timing;
    static DescriptorLineOutput output(STDOUT_FILENO);
    static ThreadDelayedQueue* notifications = new ThreadDelayedQueue; // never stopped
    static ProbeServer server(*remote, timing, output);
    server.startNotifications(*notifications);
    DescriptorLineInput input(STDIN_FILENO);
    server.serve(input);
    return exitEndOfInput;
}

int answerOnce(const std::string& requestLine)
{
    static std::unique_ptr<MediaRemote> remote = openMediaRemote();
    if (!remote)
        return exitNoMediaService;
    static SystemProbeTiming timing;
    static DescriptorLineOutput output(STDOUT_FILENO);
    static ProbeServer server(*remote, timing, output);
    output.writeLine(server.answer(requestLine));
    return exitEndOfInput;
}

} // namespace quaymark::probe
