#pragma once

#include <QStringList>

namespace quaymark {

// The process entry: answers the permission self-probes before anything else, then brings up
// the application around the simulated desktop and runs its main loop.
class QuaymarkApp {
public:
    static int main(int argc, char* argv[]);

private:
    // Answers a self-probe switch and ends the process; returns when none is present.
    static void answerPermissionProbeIfRequested(int& argc, char* argv[], const QStringList& arguments);
};

} // namespace quaymark
