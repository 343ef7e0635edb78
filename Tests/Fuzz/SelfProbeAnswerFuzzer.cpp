// libFuzzer target of the parent side of the permission self-probes: a child's standard output
// and exit status read into a status, and the running program's state file that the child reads.

#include "Services/Permissions/PermissionProbeAnswer.hpp"
#include "Simulated/PermissionStateFile.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TCCPermissionStatus text = PermissionProbeAnswers::statusFromText(bytes);
    if (text != TCCPermissionStatus::unknown && bytes != "allowed" && bytes != "denied")
        __builtin_trap();
    const int exitStatus = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    (void)PermissionProbeAnswers::statusFromExit(size % 2 == 0, exitStatus);
    if (const auto states = platform::PermissionStateFile::decode(bytes)) {
        // What decodes encodes to a text that decodes to the same states.
        if (platform::PermissionStateFile::decode(platform::PermissionStateFile::encode(*states)) != states)
            __builtin_trap();
    }
    return 0;
}
