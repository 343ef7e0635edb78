// libFuzzer target of the order of file names (any text a file system hands over): the sorter's
// order, in both interface languages, is that of a stable sort by the collator's keys.

#include "Ordering/CollatedNameSorter.hpp"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace {

QCollator fuzzedNameCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One name per line; at most a few hundred.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<size_t>(size, 1 << 14)));
    const QStringList names = text.split(u'\n').mid(0, 400);
    static const QCollator collators[] = {fuzzedNameCollator(QLocale(QLocale::English, QLocale::UnitedStates)),
                                          fuzzedNameCollator(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China))};
    for (const QCollator& collator : collators) {
        std::vector<qsizetype> order(size_t(names.size()));
        std::iota(order.begin(), order.end(), 0);
        quaymark::CollatedNameSorter sorter(collator);
        sorter.sort(order, [&names](qsizetype i) -> const QString& { return names[i]; });
        std::vector<QCollatorSortKey> keys;
        for (const QString& name : names)
            keys.push_back(collator.sortKey(name));
        std::vector<qsizetype> expected(size_t(names.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        if (order != expected)
            __builtin_trap();
    }
    return 0;
}
