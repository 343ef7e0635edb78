#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quaymark::platform {

// Which applications open which kinds of file. A kind is a MIME type; an application is named by
// the path of its entry (on this desktop a ".desktop" file), whose identifier is the entry's
// desktop file id. Every call may read (or write) the disk: call it off the main thread. Safe to
// call from several threads.
class AppBindings {
public:
    virtual ~AppBindings() = default;

    // The applications able to open the type, most preferred first.
    virtual QStringList applicationsForContentType(const QString& mimeType) const = 0;
    // The application that opens files of the type; none when the desktop names none.
    virtual std::optional<QString> defaultApplicationForContentType(const QString& mimeType) const = 0;
    // The same for one file, by the type the file is recognised as.
    virtual QStringList applicationsForFile(const QString& filePath) const = 0;
    virtual std::optional<QString> defaultApplicationForFile(const QString& filePath) const = 0;
    // Makes the application the default for the type of the file. The desktop's reason on failure.
    virtual std::expected<void, QString> setDefaultApplicationForContentTypeOfFile(const QString& applicationPath,
                                                                                   const QString& filePath) = 0;
    // What the entry at the path says about itself; none when it is not an application entry.
    virtual std::optional<BundleMetadata> application(const QString& applicationPath) const = 0;
};

} // namespace quaymark::platform
