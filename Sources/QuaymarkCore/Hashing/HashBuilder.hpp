#pragma once

#include <QHashFunctions>

#include <optional>

namespace quaymark {

// Combines the hashes of a record's fields in order: HashBuilder(seed).add(a).add(b).value().
// An absent optional hashes differently from every present value.
class HashBuilder {
public:
    explicit HashBuilder(size_t seed = 0) : m_seed(seed) {}

    template <class T>
    HashBuilder& add(const T& value)
    {
        using ::qHash;
        m_seed ^= qHash(value) + 0x9e3779b9 + (m_seed << 6) + (m_seed >> 2);
        return *this;
    }

    template <class T>
    HashBuilder& add(const std::optional<T>& value)
    {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }

    template <class Range>
    HashBuilder& addRange(const Range& values)
    {
        add(qsizetype(std::size(values)));
        for (const auto& element : values)
            add(element);
        return *this;
    }

    size_t value() const { return m_seed; }

private:
    size_t m_seed;
};

} // namespace quaymark
