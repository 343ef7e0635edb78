#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"

#include <QStringList>

namespace quaymark::platform {

// A freedesktop desktop's applications as bundles: a bundle path is a desktop entry file
// (".desktop"); its identifier is the entry's id without ".desktop", its display name the Name in
// the best matching locale. Anything but a small regular file that parses as an application entry
// is no bundle. Reads one file per question; any thread.
class DesktopEntryApplicationBundles final : public ApplicationBundles {
public:
    explicit DesktopEntryApplicationBundles(QStringList locales);
    // The locales of the process's locale.
    static QStringList localesFromEnvironment();

    std::optional<BundleMetadata> metadata(const QString& bundlePath) const override;
    // The same for an entry's contents.
    static std::optional<BundleMetadata> metadataOfEntry(const QString& path, const QByteArray& contents,
                                                         const QStringList& locales);

private:
    QStringList m_locales;
};

} // namespace quaymark::platform
