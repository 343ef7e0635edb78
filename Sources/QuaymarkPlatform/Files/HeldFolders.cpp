#include "Files/HeldFolders.hpp"

#include <unistd.h>

namespace quaymark::platform {

HeldFolders::~HeldFolders()
{
    clear();
}

int HeldFolders::folder(const QString& path, const std::function<int()>& open)
{
    if (const auto found = m_folders.constFind(path); found != m_folders.cend())
        return *found;
    const int fd = open();
    if (fd < 0)
        return fd;
    if (m_folders.size() >= maximumFolders)
        clear();
    m_folders.insert(path, fd);
    return fd;
}

void HeldFolders::forgetBelow(const QString& path)
{
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it.key() == path || it.key().startsWith(prefix)) {
            ::close(*it);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void HeldFolders::clear()
{
    for (const int fd : std::as_const(m_folders))
        ::close(fd);
    m_folders.clear();
}

} // namespace quaymark::platform
