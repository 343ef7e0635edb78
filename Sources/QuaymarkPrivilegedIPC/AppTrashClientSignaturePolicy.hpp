#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quaymark {

// One "certificate": the bytes of one identity of an installation (here: the owner and prefix
// the program was installed with, see the helper's admission).
using AppTrashHelperCertificate = std::vector<std::uint8_t>;

// Which connecting process may use the helper. Pure.
struct AppTrashClientSignaturePolicy {
  // True exactly when the client is the main program, the helper is the helper, the client has
  // at least one certificate and both chains are equal, byte for byte and in order.
  [[nodiscard]] static bool isAllowed(std::string_view clientIdentifier,
                                      std::span<const AppTrashHelperCertificate> clientCertificates,
                                      std::string_view helperIdentifier,
                                      std::span<const AppTrashHelperCertificate> helperCertificates);
};

} // namespace quaymark
