#pragma once

#include <QImage>

namespace quaymark::BrowserTabPreviewBlankDetector {

// Whether a fresh page picture shows a page that has not painted yet: at least a fifth of a 32 × 32
// reduction is opaque near-black. Costs the same for any picture size; any thread.
bool looksUnready(const QImage& image);

} // namespace quaymark::BrowserTabPreviewBlankDetector
