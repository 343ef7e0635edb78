#pragma once

#include "Services/SettingsDrawer/SettingsDrawerSearchText.hpp"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quaymark {

// The scoring engine of the settings drawer's search field: the drawer builds an index of its tiles
// for each query and lists the matching tiles best first. Values only; no state between calls.
namespace SettingsDrawerSearchService {

// One searchable tile.
struct Document {
    QString id;
    QString title; // as shown, in the interface language
    std::optional<QString> settingsID;
    std::optional<QString> prefPaneName;

    bool operator==(const Document&) const = default;
};

struct SearchKey {
    enum class Kind { title, auxiliary };

    Kind kind = Kind::title;
    QString text; // normal form
    QStringList tokens;
    QString initials;
    double penalty = 0;

    bool operator==(const SearchKey&) const = default;

    // The keys of one text: plain, compact (words joined) and, for titles, romanised and one per
    // pinyin-initial string; later duplicates dropped.
    static QList<SearchKey> keys(const QString& text, Kind kind, double penalty);
};

size_t qHash(const SearchKey& key, size_t seed = 0);

struct Entry {
    Document document;
    int originalIndex = 0;
    QList<SearchKey> titleKeys;
    QList<SearchKey> auxiliaryKeys;
};

struct Match {
    Document document;
    double score = 0;
    int originalIndex = 0;
};

class Index {
public:
    explicit Index(const QList<Document>& documents);

    const QList<Entry>& entries() const { return m_entries; }

    // The documents with at least one matching key, best (lowest score) first, ties in index
    // order; every document for a query that is empty in normal form.
    QList<Document> search(const QString& query) const;
    // The same with their scores.
    QList<Match> matches(const QString& query) const;

private:
    // (score, entry) of each matching entry, as matches() lists them.
    std::vector<std::pair<double, int>> ranked(const QString& query) const;

    // Every key of every entry in one run, entry by entry (title keys first), with what the search
    // tests before it reads the key itself.
    struct KeyRun {
        quint64 characters = 0; // a bit per character the key holds
        quint64 pairs = 0;      // a bit per pair of neighbouring characters its text or a token holds
        qsizetype initialsLength = 0;
        double floor = 0;       // the lowest score the key can earn
        int entry = 0;
        int key = 0; // in the entry's title or auxiliary keys
        bool auxiliary = false;
        bool textHoldsTokens = false; // the key's text holds each of its tokens
        // A title key's text as the fuzzy matcher folds it, in m_foldedTexts.
        qsizetype foldedStart = 0;
        qsizetype foldedLength = 0;
    };

    QList<Entry> m_entries;
    std::vector<KeyRun> m_keys;
    std::u16string m_foldedTexts;
};

} // namespace SettingsDrawerSearchService

} // namespace quaymark
