// The probe as a program: "serve" answers request lines on standard input until it ends; any
// other arguments make one request ("playbackMode", a mode and a target; otherwise a snapshot)
// whose answer line is printed.

#include "ProbeStartup.hpp"

#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace quaymark::probe;
    if (argc > 1 && std::string(argv[1]) == "serve")
        ::_exit(serveStandardStreams());
    std::string request = "snapshot";
    if (argc > 3 && std::string(argv[1]) == "playbackMode")
        request = std::string("playbackMode ") + argv[2] + ' ' + argv[3];
    ::_exit(answerOnce(request));
}
