// The probe library's one export. A host interpreter loads the library and calls this as a
// native subroutine; from then on the process is the probe.

#include "ProbeStartup.hpp"

#include <unistd.h>

extern "C" __attribute__((visibility("default"), noreturn)) void QuaymarkMediaProbeMain(void*, void*)
{
    // _exit: the host's own exit handlers must not run while the probe's threads still do.
    ::_exit(quaymark::probe::serveStandardStreams());
}
