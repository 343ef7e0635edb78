#pragma once

#include <mutex>

namespace quaymark {

// The last finished state of a value its owner's thread changes, for other threads to read: the
// owner publishes a copy once a change is whole (Qt's shared containers make it cheap), readers
// take a copy of that.
template <typename T>
class PublishedCopy {
public:
    void publish(const T& value)
    {
        const std::lock_guard held(m_lock);
        m_copy = value;
    }
    T read() const
    {
        const std::lock_guard held(m_lock);
        return m_copy;
    }

private:
    mutable std::mutex m_lock;
    T m_copy;
};

} // namespace quaymark
