#include "LineInput.hpp"

#include <array>
#include <cerrno>
#include <unistd.h>

namespace quaymark::probe {

std::optional<std::string> DescriptorLineInput::readLine()
{
    bool overlong = false;
    while (true) {
        const std::size_t feed = m_buffer.find('\n');
        if (feed != std::string::npos) {
            std::string line = overlong || feed > maximumRequestLineBytes ? std::string() : m_buffer.substr(0, feed);
            m_buffer.erase(0, feed + 1);
            return line;
        }
        if (m_buffer.size() > maximumRequestLineBytes) {
            // Keep nothing of an overlong line but the fact that it was one.
            overlong = true;
            m_buffer.clear();
        }
        if (m_ended) {
            // A last line without its line feed still counts as a request.
            if (m_buffer.empty() && !overlong)
                return std::nullopt;
            std::string line = overlong ? std::string() : std::move(m_buffer);
            m_buffer.clear();
            return line;
        }
        std::array<char, 4096> chunk{};
        const ssize_t count = ::read(m_descriptor, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0) {
            m_ended = true;
            continue;
        }
        m_buffer.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

} // namespace quaymark::probe
