#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace quaymark::platform {

// A failed file-system step: its errno (0 when the step failed without one), what it was doing
// and on which path, and the failures that caused it (a cross-device move's removal, a Trash
// call's own failure). A value tree: no error can reach itself.
struct FileError {
    int code = 0;
    QString operation;
    QString path;
    std::vector<FileError> underlying;

    static FileError posix(int code, QString operation, QString path)
    {
        return FileError{code, std::move(operation), std::move(path), {}};
    }
    FileError causedBy(FileError cause) &&
    {
        underlying.push_back(std::move(cause));
        return std::move(*this);
    }
};

} // namespace quaymark::platform
