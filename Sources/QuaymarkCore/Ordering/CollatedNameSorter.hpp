#pragma once

#include <QCollator>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace quaymark {

// Sorts many names in the order of a numeric, case-insensitive QCollator with far less work than
// one collator key per name. A name of printable ASCII gets a key of its own: one byte per
// character, its rank in the collator's order of single characters, and one token per run of
// digits holding the run's value (the collator weighs such names character by character and
// digit runs by value). Other names get the collator's key. The two groups are sorted apart and
// merged; the merge makes collator keys for the plain names it compares, few where the groups
// rarely interleave. The order is that of a stable sort by the collator's keys. Any other
// collator, or one whose order of characters the own keys cannot follow, gets the collator's
// key for every name.
class CollatedNameSorter {
public:
    explicit CollatedNameSorter(QCollator collator);

    const QCollator& collator() const { return m_collator; }

    // Reorders `values` by nameOf(value); equal names keep their order in `values`. nameOf is
    // called once per value and its texts must live until the call returns.
    void sort(std::span<qsizetype> values, const std::function<const QString&(qsizetype)>& nameOf);

    // True when `name` gets the own key (for tests).
    bool hasPlainKey(const QString& name) const;

    // The ranks of the 128 ASCII code points (0: not in own keys) and of a digit run's token.
    struct CharacterRanks {
        std::uint8_t ofCharacter[128] = {};
        std::uint8_t ofNumber = 0;
        bool usable = false;
    };

private:
    struct PlainEntry {
        qsizetype value;
        const QString* name;
        std::uint32_t position;
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t key; // the collator's key, once the merge needed it
    };
    static constexpr std::uint32_t kNoKey = ~std::uint32_t(0);
    struct CollatedEntry {
        qsizetype value;
        const QString* name;
        std::uint32_t position;
        std::uint32_t key;
    };

    bool appendPlainKey(const QString& name);
    void merge(std::span<qsizetype> values);

    QCollator m_collator;
    std::shared_ptr<const CharacterRanks> m_rankTable;
    const CharacterRanks* m_ranks = nullptr;
    // Buffers kept between calls: the many short runs of a sort by date reuse them.
    std::vector<const QString*> m_names;
    std::vector<std::uint8_t> m_keyBytes;
    size_t m_keyLength = 0;
    std::vector<PlainEntry> m_plain;
    std::vector<CollatedEntry> m_collated;
    std::vector<QCollatorSortKey> m_collatedKeys;
};

} // namespace quaymark
