#include "Ordering/CollatedNameSorter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace quaymark;

namespace {

QCollator nameCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The two interface languages' collators.
struct NamedLocale {
    const char* name;
    QLocale locale;
};
const NamedLocale kLocales[] = {
    {"English", QLocale(QLocale::English, QLocale::UnitedStates)},
    {"Simplified Chinese", QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China)},
};

// The positions of `names` after the sorter, and after a plain stable sort by the collator.
std::vector<qsizetype> sortedBySorter(const QCollator& collator, const QStringList& names)
{
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    CollatedNameSorter sorter(collator);
    sorter.sort(order, [&names](qsizetype i) -> const QString& { return names[i]; });
    return order;
}

// By the collator's keys: its comparison of two texts can disagree with them (digits of other
// scripts in a numeric run, ignorable characters against the empty text) and is then no order.
std::vector<qsizetype> sortedByCollator(const QCollator& collator, const QStringList& names)
{
    std::vector<QCollatorSortKey> keys;
    for (const QString& name : names)
        keys.push_back(collator.sortKey(name));
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    return order;
}

QStringList namesAt(const QStringList& names, const std::vector<qsizetype>& order)
{
    QStringList out;
    for (const qsizetype i : order)
        out << names[i];
    return out;
}

// Every name of one and two printable ASCII characters: the own keys must order each pair of
// characters, and each character against a digit run, as the collator does.
TEST(CollatedNameSorter, EveryShortAsciiNameSortsAsTheCollatorSortsIt)
{
    QStringList names{QString()};
    for (char16_t a = 0x20; a < 0x7f; ++a) {
        names << QString(QChar(a));
        for (char16_t b = 0x20; b < 0x7f; ++b)
            names << QString(QChar(a)) + QChar(b);
    }
    for (const NamedLocale& locale : kLocales) {
        const QCollator collator = nameCollator(locale.locale);
        const CollatedNameSorter sorter(collator);
        EXPECT_TRUE(std::all_of(names.cbegin(), names.cend(), [&](const QString& name) { return sorter.hasPlainKey(name); }))
            << locale.name << ": printable ASCII takes the own keys";
        EXPECT_EQ(namesAt(names, sortedBySorter(collator, names)), namesAt(names, sortedByCollator(collator, names))) << locale.name;
    }
}

// Random names of ASCII, digit runs with leading zeros, accented and decomposed letters, Han,
// full-width digits and control characters, many repeated in other letter case: the order and,
// for names the collator finds equal, the listing order are the collator's.
TEST(CollatedNameSorter, MixedNamesSortAsOnePlainStableSort)
{
    const QStringList pieces{"a",  "B",  "z",   "Z",    "file", "File", " ",   "-",      "_",  ".",   "(",  "~",   "0",
                             "00", "7",  "10",  "012",  "99",   "é",    "É",   "e\u0301", "ä",  "年",  "报告", "１",  "Ω",
                             "ß",  "ss", "\u0001", "\t", "Report", "rÉsumé", "9999999999999999999999"};
    std::mt19937 random(40);
    for (const NamedLocale& locale : kLocales) {
        QStringList names;
        for (int i = 0; i < 3000; ++i) {
            QString name;
            const int count = int(random() % 6);
            for (int p = 0; p < count; ++p)
                name += pieces[qsizetype(random() % pieces.size())];
            names << name;
            if (i % 7 == 0)
                names << name.toUpper();
        }
        // Digit runs the collator cuts into several numbers.
        names << "n" + QString(300, u'7') << "n" + QString(254, u'7') << "n" + QString(255, u'7') << "n" + QString(300, u'0') + "1";
        const QCollator collator = nameCollator(locale.locale);
        EXPECT_EQ(namesAt(names, sortedBySorter(collator, names)), namesAt(names, sortedByCollator(collator, names))) << locale.name;
        EXPECT_EQ(sortedBySorter(collator, names), sortedByCollator(collator, names)) << locale.name << ": equal names keep their order";
    }
}

// A collator whose order the own keys cannot follow sorts every name by its own key.
TEST(CollatedNameSorter, OtherCollatorsTakeTheirOwnKeys)
{
    struct Case {
        const char* name;
        bool numeric;
        Qt::CaseSensitivity caseSensitivity;
        bool ignorePunctuation;
    };
    const Case cases[] = {
        {"digits as text", false, Qt::CaseInsensitive, false},
        {"letter case counts", true, Qt::CaseSensitive, false},
        {"punctuation ignored", true, Qt::CaseInsensitive, true},
    };
    const QStringList names{"File 10", "file 2", "File 2", "file-1", "file1", "File_1", "a", "A", "", "é"};
    for (const Case& c : cases) {
        QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
        collator.setNumericMode(c.numeric);
        collator.setCaseSensitivity(c.caseSensitivity);
        collator.setIgnorePunctuation(c.ignorePunctuation);
        EXPECT_FALSE(CollatedNameSorter(collator).hasPlainKey(QStringLiteral("file 2"))) << c.name;
        EXPECT_EQ(namesAt(names, sortedBySorter(collator, names)), namesAt(names, sortedByCollator(collator, names))) << c.name;
    }
}

// One sorter used for many runs (as a sort by date does for each run of equal dates).
TEST(CollatedNameSorter, OneSorterSortsManyRunsApart)
{
    const QCollator collator = nameCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    CollatedNameSorter sorter(collator);
    const QStringList names{"b 10", "é", "b 9", "a", "Z", "年", "z", "B 09"};
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    const auto nameOf = [&names](qsizetype i) -> const QString& { return names[i]; };
    sorter.sort(std::span<qsizetype>(order).subspan(0, 3), nameOf);
    sorter.sort(std::span<qsizetype>(order).subspan(3, 5), nameOf);
    EXPECT_EQ(namesAt(names, order), QStringList({"b 9", "b 10", "é", "a", "B 09", "Z", "z", "年"}));
}

} // namespace
