#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace quaymark::platform {

// Folder descriptors one caller keeps open across a run of file changes on one thread, so each
// folder the run's items share is reached once. A folder that failed to open is not kept. The
// owner forgets what its own changes moved; the descriptors close with it.
class HeldFolders {
public:
    // Folders held at most; one more closes them all first.
    static constexpr int maximumFolders = 64;

    HeldFolders() = default;
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;
    ~HeldFolders();

    // The held descriptor of the folder at `path`, else what `open` returns (a descriptor, kept,
    // or -errno).
    int folder(const QString& path, const std::function<int()>& open);
    // Closes the folders at or below `path`: a folder moved there carried them along.
    void forgetBelow(const QString& path);
    void clear();
    int size() const { return int(m_folders.size()); }

private:
    QHash<QString, int> m_folders;
};

} // namespace quaymark::platform
