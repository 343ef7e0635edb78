#include "Ordering/CollatedNameSorter.hpp"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quaymark {

namespace {

// The collator splits longer runs of digits into several numbers; such names take its key.
constexpr qsizetype kLongestPlainDigitRun = 254;
constexpr size_t kPrefetchDistance = 8;

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The collator's order of the printable ASCII characters but the digits, each character a rank
// of its own unless the collator finds two equal, and where digit runs fall among them. Usable
// only when every check below agrees with comparing names character by character.
CollatedNameSorter::CharacterRanks rankedCharacters(const QCollator& collator)
{
    CollatedNameSorter::CharacterRanks ranks;
    if (!collator.numericMode() || collator.caseSensitivity() != Qt::CaseInsensitive || collator.ignorePunctuation())
        return ranks;
    const auto text = [](char16_t c) { return QString(QChar(c)); };
    const QString zero = QStringLiteral("0"), nine = QStringLiteral("9");
    std::vector<char16_t> characters;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        if (!isAsciiDigit(c))
            characters.push_back(c);
    for (const char16_t c : characters) {
        // Every character counts (none is ignored), and falls wholly before or after numbers.
        if (collator.compare(text(c) + u'a', QStringLiteral("a")) == 0)
            return ranks;
        const int toZero = collator.compare(text(c), zero);
        if (toZero == 0 || (toZero < 0) != (collator.compare(text(c), nine) < 0))
            return ranks;
    }
    std::stable_sort(characters.begin(), characters.end(),
                     [&](char16_t a, char16_t b) { return collator.compare(text(a), text(b)) < 0; });
    std::uint8_t rank = 0;
    bool numberPlaced = false;
    // Neighbours in that order must differ before anything that follows them (a difference of
    // accents alone would be weighed only after the rest of the name).
    const auto differFirst = [&](const QString& left, const QString& right) {
        return collator.compare(left + u'z', right + u'a') < 0;
    };
    for (size_t i = 0; i < characters.size(); ++i) {
        const char16_t c = characters[i];
        const bool afterNumbers = collator.compare(text(c), zero) > 0;
        if (afterNumbers && !numberPlaced) {
            if ((i > 0 && !differFirst(text(characters[i - 1]), zero)) || !differFirst(zero, text(c)))
                return ranks;
            ranks.ofNumber = ++rank;
            numberPlaced = true;
            ranks.ofCharacter[c] = ++rank;
            continue;
        }
        if (!afterNumbers && numberPlaced)
            return ranks;
        if (i == 0 || collator.compare(text(characters[i - 1]), text(c)) != 0) {
            if (i > 0 && !differFirst(text(characters[i - 1]), text(c)))
                return ranks;
            ++rank;
        }
        ranks.ofCharacter[c] = rank;
    }
    if (!numberPlaced)
        ranks.ofNumber = ++rank;
    // Digit runs compare by value, leading zeros aside.
    const std::pair<const char*, const char*> equal[] = {{"a01", "a1"}, {"a0", "a00"}, {"file A 2", "FILE a 002"}};
    const std::pair<const char*, const char*> before[] = {{"a2", "a10"}, {"a", "a0"}, {"a1b", "a01c"}, {"a9", "a10"},
                                                          {"x 99 z", "x 100 a"}};
    for (const auto& [left, right] : equal)
        if (collator.compare(QString::fromLatin1(left), QString::fromLatin1(right)) != 0)
            return ranks;
    for (const auto& [left, right] : before)
        if (collator.compare(QString::fromLatin1(left), QString::fromLatin1(right)) >= 0)
            return ranks;
    ranks.usable = true;
    return ranks;
}

// The ranks of a collator's locale, worked out once per process (a handful of locales at most).
std::shared_ptr<const CollatedNameSorter::CharacterRanks> ranksFor(const QCollator& collator)
{
    static QMutex lock;
    static QHash<QString, std::shared_ptr<const CollatedNameSorter::CharacterRanks>> known;
    const QString name = collator.locale().bcp47Name() + (collator.numericMode() ? u'n' : u'-')
                         + (collator.caseSensitivity() == Qt::CaseInsensitive ? u'i' : u'-')
                         + (collator.ignorePunctuation() ? u'p' : u'-');
    const QMutexLocker locker(&lock);
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    if (known.size() >= 8)
        known.clear();
    auto made = std::make_shared<const CollatedNameSorter::CharacterRanks>(rankedCharacters(collator));
    known.insert(name, made);
    return made;
}

// The end of the leading run of values [first, last) for which `before` holds (a run at the
// start, false from then on), found in steps that double, then halve.
template <typename Before>
size_t gallop(size_t first, size_t last, Before before)
{
    size_t known = first, bound = last, step = 1;
    while (known < last) {
        const size_t probe = std::min(known + step - 1, last - 1);
        if (!before(probe)) {
            bound = probe;
            break;
        }
        known = probe + 1;
        step *= 2;
    }
    while (known < bound) {
        const size_t middle = known + (bound - known) / 2;
        if (before(middle))
            known = middle + 1;
        else
            bound = middle;
    }
    return known;
}

} // namespace

CollatedNameSorter::CollatedNameSorter(QCollator collator)
    : m_collator(std::move(collator))
{
    static const CharacterRanks unusable;
    m_rankTable = ranksFor(m_collator);
    m_ranks = m_rankTable->usable ? m_rankTable.get() : &unusable;
}

bool CollatedNameSorter::hasPlainKey(const QString& name) const
{
    if (!m_ranks->usable)
        return false;
    qsizetype digits = 0;
    for (const QChar character : name) {
        const char16_t c = character.unicode();
        if (c >= 128)
            return false;
        if (isAsciiDigit(c)) {
            if (++digits > kLongestPlainDigitRun)
                return false;
            continue;
        }
        digits = 0;
        if (m_ranks->ofCharacter[c] == 0)
            return false;
    }
    return true;
}

bool CollatedNameSorter::appendPlainKey(const QString& name)
{
    const char16_t* text = reinterpret_cast<const char16_t*>(name.constData());
    const qsizetype length = name.size();
    // At most three bytes per character (a lone digit), written in place.
    if (m_keyBytes.size() < m_keyLength + size_t(length) * 3)
        m_keyBytes.resize(std::max(m_keyBytes.size() * 2, m_keyLength + size_t(length) * 3));
    std::uint8_t* const start = m_keyBytes.data() + m_keyLength;
    std::uint8_t* out = start;
    const std::uint8_t* const ofCharacter = m_ranks->ofCharacter;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= 128)
            return false;
        if (!isAsciiDigit(c)) {
            const std::uint8_t rank = ofCharacter[c];
            if (rank == 0)
                return false;
            *out++ = rank;
            continue;
        }
        qsizetype end = i + 1;
        while (end < length && isAsciiDigit(text[end]))
            ++end;
        if (end - i > kLongestPlainDigitRun)
            return false;
        // The number's token, its count of digits without leading zeros, then those digits:
        // numbers of equal tokens compare by length first, then digit by digit.
        qsizetype first = i;
        while (first < end - 1 && text[first] == u'0')
            ++first;
        *out++ = m_ranks->ofNumber;
        *out++ = std::uint8_t(end - first);
        for (qsizetype d = first; d < end; ++d)
            *out++ = std::uint8_t(text[d] - u'0' + 1);
        i = end - 1;
    }
    m_keyLength += size_t(out - start);
    return true;
}

void CollatedNameSorter::sort(std::span<qsizetype> values, const std::function<const QString&(qsizetype)>& nameOf)
{
    if (values.size() < 2)
        return;
    m_keyLength = 0;
    m_plain.clear();
    m_collated.clear();
    m_collatedKeys.clear();
    m_plain.reserve(values.size());
    m_names.resize(values.size());
    for (size_t position = 0; position < values.size(); ++position)
        m_names[position] = &nameOf(values[position]);
    for (size_t position = 0; position < values.size(); ++position) {
        // The texts lie apart in memory: the ones a few names on are fetched meanwhile.
        if (position + kPrefetchDistance < values.size())
            __builtin_prefetch(m_names[position + kPrefetchDistance]->constData());
        const qsizetype value = values[position];
        const QString& name = *m_names[position];
        const size_t offset = m_keyLength;
        if (m_ranks->usable && appendPlainKey(name)) {
            m_plain.push_back(PlainEntry{value, &name, std::uint32_t(position), std::uint32_t(offset),
                                         std::uint32_t(m_keyLength - offset), kNoKey});
        } else {
            m_collated.push_back(CollatedEntry{value, &name, std::uint32_t(position), std::uint32_t(m_collatedKeys.size())});
            m_collatedKeys.push_back(m_collator.sortKey(name));
        }
    }
    const std::uint8_t* bytes = m_keyBytes.data();
    std::sort(m_plain.begin(), m_plain.end(), [bytes](const PlainEntry& a, const PlainEntry& b) {
        const std::uint32_t common = std::min(a.length, b.length);
        if (const int order = common ? std::memcmp(bytes + a.offset, bytes + b.offset, common) : 0)
            return order < 0;
        if (a.length != b.length)
            return a.length < b.length;
        return a.position < b.position;
    });
    std::sort(m_collated.begin(), m_collated.end(), [this](const CollatedEntry& a, const CollatedEntry& b) {
        if (const int order = m_collatedKeys[a.key].compare(m_collatedKeys[b.key]))
            return order < 0;
        return a.position < b.position;
    });
    merge(values);
}

void CollatedNameSorter::merge(std::span<qsizetype> values)
{
    // Compared by the collator's keys, as within the second group: its comparison of two texts
    // can disagree with its keys. A plain name gets its key only when the merge reaches it.
    const auto plainFirst = [this](PlainEntry& plain, const CollatedEntry& collated) {
        if (plain.key == kNoKey) {
            plain.key = std::uint32_t(m_collatedKeys.size());
            m_collatedKeys.push_back(m_collator.sortKey(*plain.name));
        }
        const int order = m_collatedKeys[plain.key].compare(m_collatedKeys[collated.key]);
        return order < 0 || (order == 0 && plain.position < collated.position);
    };
    size_t out = 0, p = 0, c = 0;
    const size_t plainCount = m_plain.size(), collatedCount = m_collated.size();
    while (p < plainCount && c < collatedCount) {
        const size_t plainEnd = gallop(p, plainCount, [&](size_t i) { return plainFirst(m_plain[i], m_collated[c]); });
        for (; p < plainEnd; ++p)
            values[out++] = m_plain[p].value;
        if (p == plainCount)
            break;
        const size_t collatedEnd = gallop(c, collatedCount, [&](size_t i) { return !plainFirst(m_plain[p], m_collated[i]); });
        for (; c < collatedEnd; ++c)
            values[out++] = m_collated[c].value;
    }
    for (; p < plainCount; ++p)
        values[out++] = m_plain[p].value;
    for (; c < collatedCount; ++c)
        values[out++] = m_collated[c].value;
}

} // namespace quaymark
