#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <optional>

namespace quaymark {

// A scanned window keeps the addresses its tabs had in the record shown now: the accessibility
// tree of a loading or background tab often carries none. Tabs are matched by id only.
namespace GenericTabURLRetentionPolicy {

// Each scanned tab without a usable address (empty once trimmed) takes the trimmed address of the
// previous tab with its id (singleTab beating a list tab of the same id), unless another scanned
// tab has that address from its own read; a usable address is kept exactly as scanned. No
// previous record: the scan unchanged.
GenericWindowTabsInfo retainingKnownURLs(const GenericWindowTabsInfo& scanned, const std::optional<GenericWindowTabsInfo>& previous);

} // namespace GenericTabURLRetentionPolicy

} // namespace quaymark
