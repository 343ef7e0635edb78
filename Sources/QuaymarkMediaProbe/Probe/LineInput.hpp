#pragma once

// Request lines as the probe reads them from its input.

#include <cstddef>
#include <optional>
#include <string>

namespace quaymark::probe {

// Requests are a few dozen bytes; a longer line is read to its end but answered as a snapshot.
inline constexpr std::size_t maximumRequestLineBytes = 64 * 1024;

class LineInput {
public:
    virtual ~LineInput() = default;
    // The next line without its line feed; nothing at end of input or on a read error.
    virtual std::optional<std::string> readLine() = 0;
};

class DescriptorLineInput final : public LineInput {
public:
    explicit DescriptorLineInput(int descriptor) : m_descriptor(descriptor) {}
    std::optional<std::string> readLine() override;

private:
    int m_descriptor;
    std::string m_buffer;
    bool m_ended = false;
};

} // namespace quaymark::probe
