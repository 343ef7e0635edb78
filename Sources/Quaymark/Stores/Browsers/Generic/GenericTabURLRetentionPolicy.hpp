#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <optional>

namespace quaymark {

// A scanned window keeps the addresses its tabs had in the record shown now: the accessibility
// tree of a loading or background tab often carries none. Tabs are matched by their element where
// the shown tab had one (it follows the tab through moves and alike titles), else by id.
namespace GenericTabURLRetentionPolicy {

// Each scanned tab without a usable address (empty once trimmed) takes the trimmed address of the
// previous tab with its element, else of the previous tab with its id that had no element
// (singleTab beating a list tab of the same key), unless another scanned
// tab has that address from its own read; a usable address is kept exactly as scanned. No
// previous record: the scan unchanged.
GenericWindowTabsInfo retainingKnownURLs(const GenericWindowTabsInfo& scanned, const std::optional<GenericWindowTabsInfo>& previous);

} // namespace GenericTabURLRetentionPolicy

} // namespace quaymark
