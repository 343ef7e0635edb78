#include "LineOutput.hpp"

#include <cerrno>
#include <unistd.h>

namespace quaymark::probe {

bool DescriptorLineOutput::writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void DescriptorLineOutput::writeLine(std::string_view bytes)
{
    std::lock_guard guard(m_lock);
    writeAll(bytes);
    writeAll("\n");
}

} // namespace quaymark::probe
