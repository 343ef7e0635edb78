#pragma once

#include <QString>

namespace quaymark {

// Where the program's resources live: $QUAYMARK_RESOURCES, else the Resources folder installed
// beside the program (bin/../Resources), else the source tree's Resources folder.
class ResourceLocator {
public:
    static QString resourceDirectory();
    // A file inside the resource folder; empty when absent.
    static QString resourcePath(const QString& relativePath);
    // The source tree's Resources folder recorded at build time; empty in a build without one.
    static QString sourceResourceDirectory();
};

} // namespace quaymark
