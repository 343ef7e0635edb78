#pragma once

#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Stores/AppState/AppState.hpp"

#include <memory>

namespace quaymark::testing {

// The tab-preview cache the started program made in its cache folder (the test's own, through
// XDG_CACHE_HOME); none when its central state holds another kind of seam.
inline std::shared_ptr<BrowserTabPreviewCache> programTabPreviewCache(AppState& state)
{
    const auto seam = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(state.seams().tabPreviews);
    return seam ? seam->cache() : nullptr;
}

} // namespace quaymark::testing
