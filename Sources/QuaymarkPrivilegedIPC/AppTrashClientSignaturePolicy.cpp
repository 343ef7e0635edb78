#include "AppTrashClientSignaturePolicy.hpp"

#include "AppTrashHelperConstants.hpp"

#include <algorithm>

namespace quaymark {

bool AppTrashClientSignaturePolicy::isAllowed(std::string_view clientIdentifier,
                                              std::span<const AppTrashHelperCertificate> clientCertificates,
                                              std::string_view helperIdentifier,
                                              std::span<const AppTrashHelperCertificate> helperCertificates) {
  return clientIdentifier == AppTrashHelperConstants::appBundleIdentifier &&
         helperIdentifier == AppTrashHelperConstants::helperBundleIdentifier && !clientCertificates.empty() &&
         std::ranges::equal(clientCertificates, helperCertificates);
}

} // namespace quaymark
