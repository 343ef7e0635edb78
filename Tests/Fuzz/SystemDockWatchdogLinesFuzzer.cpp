// libFuzzer target of the Dock watchdog's line reader: a restart line built from what was read
// reads back as the same command.

#include "Services/SystemDock/SystemDockWatchdog.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const auto command = SystemDockWatchdog::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (command.kind == SystemDockWatchdog::Command::Kind::Restart) {
        if (const auto line = SystemDockWatchdog::restartLine(command.markerPath)) {
            const auto again = SystemDockWatchdog::parse(*line);
            if (again.kind != SystemDockWatchdog::Command::Kind::Restart || again.markerPath != command.markerPath)
                std::abort();
        }
    }
    return 0;
}
