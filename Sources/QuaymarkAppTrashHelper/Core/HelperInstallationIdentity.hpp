#pragma once

#include "AppTrashClientSignaturePolicy.hpp"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace quaymark::helper {

// What stands for a program's signature here: the identity of the installation it belongs to,
// the owner of its file and the prefix it was installed under. Pure.
struct HelperInstallationIdentity {
  // "/usr/local" for "/usr/local/bin/Quaymark" and "/usr/local/libexec/quaymark/Helper"; none for
  // a path that is neither in a "bin" folder nor below a "libexec" one.
  [[nodiscard]] static std::optional<std::string> prefix(std::string_view executablePath);

  // The installation's one certificate; none without a prefix.
  [[nodiscard]] static std::optional<AppTrashHelperCertificate> certificate(uid_t owner,
                                                                            std::string_view executablePath);
};

} // namespace quaymark::helper
