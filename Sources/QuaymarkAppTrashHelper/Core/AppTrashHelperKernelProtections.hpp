#pragma once

#include <expected>
#include <string>

namespace quaymark {

// The helper starts only where the kernel refuses links to other users' files:
// fs/protected_hardlinks and fs/protected_symlinks below `procSysDirectory` both read 1.
// The error names the switch that is off or unreadable.
[[nodiscard]] std::expected<void, std::string> checkKernelLinkProtections(const std::string& procSysDirectory = "/proc/sys");

} // namespace quaymark
