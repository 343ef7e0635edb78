#pragma once

// Where answer and event lines go. Every line, with its line feed, is written whole under one
// lock, so an event line never lands inside an answer.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark::probe {

class LineOutput {
public:
    virtual ~LineOutput() = default;
    virtual void writeLine(std::string_view bytes) = 0;
};

// Writes to a file descriptor (standard output in the probe). A write that fails abandons the
// rest of the line; the line feed is still written.
class DescriptorLineOutput final : public LineOutput {
public:
    explicit DescriptorLineOutput(int descriptor) : m_descriptor(descriptor) {}
    void writeLine(std::string_view bytes) override;

private:
    bool writeAll(std::string_view bytes);
    int m_descriptor;
    std::mutex m_lock;
};

// Keeps the lines, for tests and the one-shot tool.
class RecordingLineOutput final : public LineOutput {
public:
    void writeLine(std::string_view bytes) override
    {
        std::lock_guard guard(m_lock);
        m_lines.emplace_back(bytes);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace quaymark::probe
