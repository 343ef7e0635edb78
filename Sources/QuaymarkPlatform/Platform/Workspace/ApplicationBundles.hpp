#pragma once

#include <QString>

#include <optional>

namespace quaymark::platform {

// What an application bundle says about itself.
struct BundleMetadata {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> displayName; // "CFBundleDisplayName"
    std::optional<QString> bundleName;  // "CFBundleName"
};

// Reads the metadata of the bundle at a path; only bundles the system knows as applications are
// read, never an arbitrary file.
class ApplicationBundles {
public:
    virtual ~ApplicationBundles() = default;
    // None when there is no application bundle at the path.
    virtual std::optional<BundleMetadata> metadata(const QString& bundlePath) const = 0;
};

} // namespace quaymark::platform
