#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <ftw.h>
#include <stdio.h>

namespace quaymark::test_support {

// Removes a tree by its bytes: QTemporaryDir's own removal decodes names and leaves behind those
// that are not UTF-8.
inline void removeTreeByBytes(const QByteArray& root)
{
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat*, int, struct FTW*) {
            ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// A temporary folder removed by its bytes.
class NativeTemporaryDir : public QTemporaryDir {
public:
    ~NativeTemporaryDir()
    {
        if (isValid())
            removeTreeByBytes(QFile::encodeName(path()));
    }
};

} // namespace quaymark::test_support
