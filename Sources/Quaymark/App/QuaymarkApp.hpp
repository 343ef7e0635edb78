#pragma once

#include <QStringList>

namespace quaymark {

// The process entry after the permission self-probes: brings up the application around the
// simulated desktop and runs its main loop.
class QuaymarkApp {
public:
    static int main(int argc, char* argv[]);
};

} // namespace quaymark
