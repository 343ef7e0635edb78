#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <optional>

namespace quaymark {

// A scanned window keeps the icons its tabs showed in the record shown now, so a row does not
// flicker to no icon while the browser's icon store catches up.
namespace GenericTabIconRetentionPolicy {

// A scanned tab without a real icon takes the icon (and its fallback flag) of its previous tab:
// the one with its id, else (with a usable address) the first with its trimmed address, else
// (without one) the first at its index; and only when the scanned tab has no address or both
// trimmed addresses are equal (case-sensitive). No previous record: the scan unchanged.
GenericWindowTabsInfo retainingKnownIcons(const GenericWindowTabsInfo& scanned, const std::optional<GenericWindowTabsInfo>& previous);

} // namespace GenericTabIconRetentionPolicy

} // namespace quaymark
